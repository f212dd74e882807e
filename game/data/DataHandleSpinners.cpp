#include "data/DataHandle.h"

#include "engine/base/Logger.h"
#include "ui/QuickC.h"

namespace {

constexpr int kFirstSpinner = 10001;

const engine::Value& fieldOf(const engine::ValueMap& fields, const char* key) {
    static const engine::Value kNone;
    auto found = fields.find(key);
    return found == fields.end() ? kNone : found->second;
}

SpinnerModel spinnerFrom(const engine::ValueMap& fields) {
    SpinnerModel spinner;
    spinner.spinnerIndex = fieldOf(fields, "SpinnerIndex").asInt();
    spinner.spinnerPrefer = fieldOf(fields, "SpinnerPrefer").asString();
    spinner.suitIndex = fieldOf(fields, "SpinnerSuitIndex").asInt();
    spinner.level = fieldOf(fields, "SpinnerLevel").asInt();
    spinner.upgradeIndex = fieldOf(fields, "SpinnerUpgradeIndex").asInt();
    spinner.effects = fieldOf(fields, "SpinnerEffects").asString();
    spinner.buff = fieldOf(fields, "SpinnerBuff").asInt();
    spinner.isUsed = fieldOf(fields, "SpinnerIsUsed").asBool();
    spinner.isUnLocked = fieldOf(fields, "SpinnerIsUnLocked").asBool();
    spinner.isUpgraded = fieldOf(fields, "SpinnerIsUpgraded").asBool();
    return spinner;
}

}  // namespace

engine::Value DataHandle::getSpinnerInfoFromPlist(const std::string& spinnerId, const std::string& key) {
    const std::string path = workingCopy("SpinnerModel.plist");
    engine::log("getSpinner-path:%s", path.c_str());
    const engine::ValueMap& table = tables_.read(path);
    auto spinner = table.find(spinnerId);
    if (spinner == table.end() || spinner->second.getType() != engine::Value::Type::Map) return {};
    const engine::ValueMap& fields = spinner->second.asValueMap();
    auto field = fields.find(key);
    return field == fields.end() ? engine::Value() : field->second;
}

std::vector<SpinnerModel> DataHandle::getSpinnerAllInfoFromPlist() {
    const engine::ValueMap& table = tables_.read(workingCopy("SpinnerModel.plist"));
    std::vector<SpinnerModel> spinners;
    spinners.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto entry = table.find(QuickC::int2str(kFirstSpinner + static_cast<std::int64_t>(i)));
        if (entry == table.end() || entry->second.getType() != engine::Value::Type::Map) break;
        spinners.push_back(spinnerFrom(entry->second.asValueMap()));
    }
    return spinners;
}

void DataHandle::setSpinnerInfoToPlist(const std::string& spinnerId, const std::string& key, const engine::Value& value) {
    const std::string path = workingCopy("SpinnerModel.plist");
    engine::log("setSpinner-path:%s", path.c_str());
    changeEntry(path, spinnerId, key, value, "SpinnerInfo");
}
