/*
 * Reads and writes achievement data in two tables: the fields of each achievement in
 * Achievement.plist, and each kind's ach_index in Achievement_Num.plist. Getters go through
 * readTable and setters through changeEntry, on the same workingCopy name.
 */
#include "data/DataHandle.h"

#include "engine/base/Logger.h"
#include "ui/QuickC.h"

namespace {

// The getter and setter must build the same entry name or writes would not be found again; 12
// gives "ach_12".
std::string achievementKey(int achievement) { return "ach_" + QuickC::int2str(achievement); }

}  // namespace

engine::Value DataHandle::getAchInfoFromPlist(int achievement, const std::string& key) {
    const engine::ValueMap* fields =
        engine::mapAt(readTable(workingCopy("Achievement.plist")), achievementKey(achievement));
    // An achievement without an entry yields a null Value, not an error.
    return fields ? engine::valueAt(*fields, key) : engine::Value();
}

void DataHandle::setAchInfoToPlist(int achievement, const std::string& key, const engine::Value& value) {
    changeEntry(workingCopy("Achievement.plist"), achievementKey(achievement), key, value, "Achievement");
}

std::vector<int> DataHandle::getAchIndexNumVecFromPlist() {
    const engine::ValueMap& table = readTable(workingCopy("Achievement_Num.plist"));
    std::vector<int> indexes;
    // Counting up, rather than iterating the map, makes each position in the result equal its
    // kind.
    for (std::size_t kind = 0; kind < table.size(); ++kind) {
        const engine::ValueMap* fields = engine::mapAt(table, QuickC::int2str(static_cast<std::int64_t>(kind)));
        // The first gap ends the list: with keys 0, 1 and 3, kind 3 is left out.
        if (!fields) break;
        const engine::Value& index = engine::valueAt(*fields, "ach_index");
        // Read as 0 it would offer kind 0's first achievement, and a claim could never move it on.
        if (index.isNull()) {
            engine::warn("DataHandle: kind %zu of Achievement_Num.plist has no ach_index; it offers nothing", kind);
            // The placeholder keeps later kinds at their own positions.
            indexes.push_back(-1);
            continue;
        }
        indexes.push_back(index.asInt());
    }
    return indexes;
}

void DataHandle::setAchIndexNumToPlist(int kind, int achievement) {
    changeEntry(workingCopy("Achievement_Num.plist"), QuickC::int2str(kind), "ach_index", engine::Value(achievement),
                "Achievement");
}
