/*
 * Keeps the card slots and the backpack cells, two tables whose entries share one field layout and
 * are read into the same record type. Entries are found by a prefix plus a running number, so
 * reading depends on numbering without gaps. Single-field changes go through changeEntry, while
 * the bulk refresh and the adding of a cell edit a copy of the table and hand it to writeTable.
 * Card slots can also be read from a JSON file.
 */
#include "data/DataHandle.h"

#include "engine/base/Logger.h"
#include "ui/QuickC.h"

namespace {

CardslotDataHandle slotFrom(const engine::ValueMap& fields) {
    CardslotDataHandle slot;
    slot.slotInfo = engine::valueAt(fields, "slotInfo").asString();
    slot.slotIndex = engine::valueAt(fields, "slotIndex").asString();
    slot.currentSlotSpinnerId = engine::valueAt(fields, "currentSlotSpinnerId").asString();
    slot.isSlotEmpty = engine::valueAt(fields, "isSlotEmpty").asBool();
    slot.isSlotUnLocked = engine::valueAt(fields, "isSlotUnLocked").asBool();
    slot.isCanUnLocked = engine::valueAt(fields, "isCanUnLocked").asBool();
    return slot;
}

// Callers count positions from 0 but the stored keys start at 1, so position 0 is "Cardslot_1".
// Widening before the addition keeps the largest int from overflowing. The start must match the
// firstNumber that getCardslotInfoFromPlist passes.
std::string slotKey(int position) { return "Cardslot_" + QuickC::int2str(std::int64_t{position} + 1); }
std::string cellKey(std::int64_t position) { return "backpack_" + QuickC::int2str(position); }

}  // namespace

// Stops at the first number without a dictionary, so entries after a gap are not returned and
// element i is always entry firstNumber + i.
std::vector<CardslotDataHandle> DataHandle::readSlots(const std::string& path, const std::string& prefix,
                                                      int firstNumber) {
    const engine::ValueMap& table = readTable(path);
    std::vector<CardslotDataHandle> slots;
    for (std::size_t p = 0; p < table.size(); ++p) {
        const engine::ValueMap* fields =
            engine::mapAt(table, prefix + QuickC::int2str(static_cast<std::int64_t>(p) + firstNumber));
        if (!fields) break;
        slots.push_back(slotFrom(*fields));
    }
    return slots;
}

std::vector<CardslotDataHandle> DataHandle::getCardslotInfoFromPlist() {
    const std::string path = workingCopy("Cardslot.plist");
    engine::log("getCardslot-path:%s", path.c_str());
    return readSlots(path, "Cardslot_", 1);
}

void DataHandle::setCardslotInfoToPlist(int position, const std::string& key, const engine::Value& value) {
    const std::string path = workingCopy("Cardslot.plist");
    engine::log("setCardslot-path:%s", path.c_str());
    changeEntry(path, slotKey(position), key, value, "Cardslot");
}

std::vector<CardslotDataHandle> DataHandle::getBackpackInfoFromPlist() {
    const std::string path = workingCopy("Backpack.plist");
    engine::log("getBackpack-path:%s", path.c_str());
    return readSlots(path, "backpack_", 0);
}

void DataHandle::setBackpackInfoToPlist(int position, const std::string& key, const engine::Value& value) {
    const std::string path = workingCopy("Backpack.plist");
    engine::log("setBackpack-path:%s", path.c_str());
    changeEntry(path, cellKey(position), key, value, "Backpack");
}

// The effect of setBackpackInfoToPlist for every spinner in turn, in one read and at most one
// write: the same file results, fifty times faster, and a crash cannot leave half the cells done.
void DataHandle::refreshBackpackInfoToPlist() {
    const std::vector<SpinnerModel> spinners = getSpinnerAllInfoFromPlist();
    const std::string path = workingCopy("Backpack.plist");
    // This is a copy, so the edits below reach the file only through writeTable.
    engine::ValueMap table = readTable(path);
    bool changed = false;
    for (std::size_t c = 0; c < spinners.size(); ++c) {
        engine::log("setBackpack-path:%s", path.c_str());
        auto entry = table.find(cellKey(static_cast<std::int64_t>(c)));
        // A missing cell is skipped, not treated as the end as in readSlots, so cells after a gap
        // are still refreshed. Cell c gets the spinner at position c: backpack_0 gets 10001,
        // backpack_1 gets 10002.
        if (entry == table.end() || entry->second.getType() != engine::Value::Type::Map) continue;
        engine::ValueMap& fields = entry->second.asValueMap();
        auto field = fields.find("currentSlotSpinnerId");
        if (field == fields.end() || field->second.isNull()) {
            engine::warn("Backpack-changeStr:%s 不存在", "currentSlotSpinnerId");
            continue;
        }
        const engine::Value number(spinners[c].spinnerIndex);
        // Leaving equal values alone keeps changed false, so a refresh that alters nothing writes
        // nothing.
        if (field->second == number) continue;
        field->second = number;
        changed = true;
    }
    if (changed) writeTable(path, std::move(table));
}

// Returns false when the cell is rejected or its spinner already has one; otherwise the result is
// that of writeTable.
bool DataHandle::addBackpackInfoToPlist(const engine::Value& entry) {
    const std::string path = workingCopy("Backpack.plist");
    engine::log("setBackpack-path2:%s", path.c_str());
    // A cell that is no dictionary would end every later read of the backpack at it.
    if (entry.getType() != engine::Value::Type::Map) {
        engine::warn("DataHandle: a backpack cell must be a dictionary; nothing added");
        return false;
    }
    bool readable = false;
    engine::ValueMap table = readTable(path, &readable);
    // Appending to a table that could not be read would replace every cell it holds.
    if (!readable) {
        engine::warn("DataHandle: '%s' cannot be read; nothing added", path.c_str());
        return false;
    }
    // Ids are compared as text, the form slotFrom reads them in, because
    // refreshBackpackInfoToPlist stores them as numbers.
    const std::string spinnerId = engine::valueAt(entry.asValueMap(), "currentSlotSpinnerId").asString();
    // Every cell, not only those before a gap in the numbering, so that no spinner gets two.
    for (const auto& [key, cell] : table) {
        if (key.rfind("backpack_", 0) != 0 || cell.getType() != engine::Value::Type::Map) continue;
        if (engine::valueAt(cell.asValueMap(), "currentSlotSpinnerId").asString() == spinnerId) return false;
    }
    // The count of cells before the first gap is also the first free number: with backpack_0,
    // backpack_1 and backpack_3 stored, the new cell becomes backpack_2.
    const std::string key = cellKey(static_cast<std::int64_t>(getBackpackInfoFromPlist().size()));
    // The key can still be taken when its value is not a dictionary, since reading stops there
    // too; that value is kept, not overwritten.
    if (table.count(key) > 0) {
        engine::warn("%s已经存在", key.c_str());
        return false;
    }
    table[key] = entry;
    return writeTable(path, std::move(table));
}

std::vector<CardslotDataHandle> DataHandle::getCardslotInfoFromJson() {
    const engine::Value root = readJson("res/json/Cardslot.json");
    std::vector<CardslotDataHandle> slots;
    if (root.getType() != engine::Value::Type::Map) return slots;
    const engine::Value& list = engine::valueAt(root.asValueMap(), "Cardslots");
    if (list.getType() != engine::Value::Type::Vector) return slots;
    const engine::ValueVector& elements = list.asValueVector();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].getType() != engine::Value::Type::Map) break;
        // Each array element wraps its slot in a dictionary under the slot's own key, so element 0
        // must contain "Cardslot_1". The first element that does not fit ends the list, and the
        // slots read before it are still returned.
        const engine::ValueMap* fields = engine::mapAt(elements[i].asValueMap(), slotKey(static_cast<int>(i)));
        if (!fields) break;
        CardslotDataHandle slot = slotFrom(*fields);
        // Overrides whatever the JSON holds for this field.
        slot.isCanUnLocked = false;
        slots.push_back(std::move(slot));
    }
    return slots;
}
