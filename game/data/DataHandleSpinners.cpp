/*
 * Turns the spinner table into SpinnerModel records, and reads or changes one field of one
 * spinner. Entries are keyed by the spinner number written as text. Reading the whole table
 * generates those keys by counting up from a fixed first number, while the single-field calls take
 * the key from the caller.
 */
#include "data/DataHandle.h"

#include "engine/base/Logger.h"
#include "ui/QuickC.h"

namespace {

constexpr int kFirstSpinner = 10001;

SpinnerModel spinnerFrom(const engine::ValueMap& fields) {
    SpinnerModel spinner;
    spinner.spinnerIndex = engine::valueAt(fields, "SpinnerIndex").asInt();
    spinner.spinnerPrefer = engine::valueAt(fields, "SpinnerPrefer").asString();
    spinner.suitIndex = engine::valueAt(fields, "SpinnerSuitIndex").asInt();
    spinner.level = engine::valueAt(fields, "SpinnerLevel").asInt();
    spinner.upgradeIndex = engine::valueAt(fields, "SpinnerUpgradeIndex").asInt();
    spinner.effects = engine::valueAt(fields, "SpinnerEffects").asString();
    spinner.buff = engine::valueAt(fields, "SpinnerBuff").asInt();
    spinner.isUsed = engine::valueAt(fields, "SpinnerIsUsed").asBool();
    spinner.isUnLocked = engine::valueAt(fields, "SpinnerIsUnLocked").asBool();
    spinner.isUpgraded = engine::valueAt(fields, "SpinnerIsUpgraded").asBool();
    return spinner;
}

}  // namespace

// A spinnerId with no entry gives an empty Value instead of failing.
engine::Value DataHandle::getSpinnerInfoFromPlist(const std::string& spinnerId, const std::string& key) {
    const std::string path = workingCopy("SpinnerModel.plist");
    engine::log("getSpinner-path:%s", path.c_str());
    const engine::ValueMap* fields = engine::mapAt(readTable(path), spinnerId);
    return fields ? engine::valueAt(*fields, key) : engine::Value();
}

std::vector<SpinnerModel> DataHandle::getSpinnerAllInfoFromPlist() {
    const engine::ValueMap& table = readTable(workingCopy("SpinnerModel.plist"));
    std::vector<SpinnerModel> spinners;
    spinners.reserve(table.size());
    // Looking keys up by number, not walking the map, makes element i spinner 10001 + i. A gap
    // ends the list: with 10001, 10002 and 10004 stored, the third pass finds no 10003 and two
    // spinners are returned.
    for (std::size_t i = 0; i < table.size(); ++i) {
        const engine::ValueMap* fields = engine::mapAt(table, QuickC::int2str(kFirstSpinner + static_cast<std::int64_t>(i)));
        if (!fields) break;
        spinners.push_back(spinnerFrom(*fields));
    }
    return spinners;
}

void DataHandle::setSpinnerInfoToPlist(const std::string& spinnerId, const std::string& key, const engine::Value& value) {
    const std::string path = workingCopy("SpinnerModel.plist");
    engine::log("setSpinner-path:%s", path.c_str());
    changeEntry(path, spinnerId, key, value, "SpinnerInfo");
}
