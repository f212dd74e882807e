#include "data/DataHandle.h"

#include "ui/QuickC.h"

namespace {

std::string achievementKey(int achievement) { return "ach_" + QuickC::int2str(achievement); }

}  // namespace

engine::Value DataHandle::getAchInfoFromPlist(int achievement, const std::string& key) {
    const engine::ValueMap& table = tables_.read(workingCopy("Achievement.plist"));
    auto entry = table.find(achievementKey(achievement));
    if (entry == table.end() || entry->second.getType() != engine::Value::Type::Map) return {};
    const engine::ValueMap& fields = entry->second.asValueMap();
    auto field = fields.find(key);
    return field == fields.end() ? engine::Value() : field->second;
}

void DataHandle::setAchInfoToPlist(int achievement, const std::string& key, const engine::Value& value) {
    changeEntry(workingCopy("Achievement.plist"), achievementKey(achievement), key, value, "Achievement");
}

std::vector<int> DataHandle::getAchIndexNumVecFromPlist() {
    const engine::ValueMap& table = tables_.read(workingCopy("Achievement_Num.plist"));
    std::vector<int> indexes;
    for (std::size_t kind = 0; kind < table.size(); ++kind) {
        auto entry = table.find(QuickC::int2str(static_cast<std::int64_t>(kind)));
        if (entry == table.end() || entry->second.getType() != engine::Value::Type::Map) break;
        const engine::ValueMap& fields = entry->second.asValueMap();
        auto index = fields.find("ach_index");
        indexes.push_back(index == fields.end() ? 0 : index->second.asInt());
    }
    return indexes;
}

void DataHandle::setAchIndexNumToPlist(int kind, int achievement) {
    changeEntry(workingCopy("Achievement_Num.plist"), QuickC::int2str(kind), "ach_index", engine::Value(achievement),
                "Achievement");
}
