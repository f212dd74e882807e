/*
 * Checks the card slot and backpack tables through DataHandle: how the default table becomes a
 * working copy, how records are read from it, and how single fields are changed in it. The two
 * tables share one record type and differ in key prefix, first number and log name, so the common
 * tests loop over a small description of both. Tests build a GameStage before touching the data,
 * then compare what DataHandle returns with the plist read straight from disk. The later tests
 * cover what only the backpack has, refreshing and adding cells, and end with the JSON form of the
 * slots.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TableFiles.h"
#include "data/DataHandle.h"

using engine::Value;
using engine::ValueMap;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

// Builds a complete, unlocked and occupied cell. The spinner number is the one field that varies,
// so a test can tell cells apart by it. It is stored as text here, whereas a refresh stores an
// integer.
ValueMap cell(const std::string& spinnerId) {
    return {{"slotInfo", Value("cell")},          {"slotIndex", Value("0")},
            {"currentSlotSpinnerId", Value(spinnerId)}, {"isSlotEmpty", Value(false)},
            {"isSlotUnLocked", Value(true)},      {"isCanUnLocked", Value(false)}};
}

// One of the two tables, seen through its reader and setter.
struct Table {
    const char* file;
    const char* prefix;
    int firstNumber;  // the key number of position 0
    // Goes into the expected log lines: "Cardslot" gives "setCardslot-path:" when a set runs and
    // "Cardslot-changeStr:" when a key is missing.
    const char* logName;
    std::function<std::vector<CardslotDataHandle>()> get;
    // Takes the position counted from 0, the field's key inside the entry, and the new value. The
    // setter turns the position into the table's own key number.
    std::function<void(int, const std::string&, const Value&)> set;
};

// The lambdas keep the DataHandle pointer fetched here, and the tests call this before they build
// a stage. They therefore rely on the instance staying the same object from one stage to the next.
std::vector<Table> tables() {
    DataHandle* d = DataHandle::getInstance();
    return {
        {"Cardslot.plist", "Cardslot_", 1, "Cardslot", [d] { return d->getCardslotInfoFromPlist(); },
         [d](int p, const std::string& k, const Value& v) { d->setCardslotInfoToPlist(p, k, v); }},
        {"Backpack.plist", "backpack_", 0, "Backpack", [d] { return d->getBackpackInfoFromPlist(); },
         [d](int p, const std::string& k, const Value& v) { d->setBackpackInfoToPlist(p, k, v); }},
    };
}

// Position 2 gives "Cardslot_3" in one table and "backpack_2" in the other.
std::string keyAt(const Table& t, int position) { return t.prefix + std::to_string(position + t.firstNumber); }

}  // namespace

TEST(CardslotTables, TheFirstReadCopiesTheDefaultTableAndReadsEveryEntry) {
    for (const Table& t : tables()) {
        testing_support::GameStage stage;
        // The working copy must not exist yet; otherwise the comparison below would not show that
        // the read itself made it.
        ASSERT_FALSE(data_tests::exists(stage, t.file));
        const std::vector<CardslotDataHandle> records = t.get();
        const ValueMap defaults = data_tests::defaultTable(t.file);
        EXPECT_EQ(data_tests::readTable(stage, t.file), defaults) << t.file;
        ASSERT_EQ(records.size(), defaults.size()) << t.file;
        for (std::size_t p = 0; p < records.size(); ++p) {
            // Looks the entry up by key instead of walking the map, so this also proves that
            // record p comes from position p: record 0 is Cardslot_1 or backpack_0.
            const ValueMap& entry = defaults.at(keyAt(t, int(p))).asValueMap();
            EXPECT_EQ(records[p].slotInfo, entry.at("slotInfo").asString());
            EXPECT_EQ(records[p].slotIndex, entry.at("slotIndex").asString());
            EXPECT_EQ(records[p].currentSlotSpinnerId, entry.at("currentSlotSpinnerId").asString());
            EXPECT_EQ(records[p].isSlotEmpty, entry.at("isSlotEmpty").asBool());
            EXPECT_EQ(records[p].isSlotUnLocked, entry.at("isSlotUnLocked").asBool());
            EXPECT_EQ(records[p].isCanUnLocked, entry.at("isCanUnLocked").asBool());
            // The table has no node fields, so a record fresh from the reader must hold null in
            // both pointers.
            EXPECT_EQ(records[p].spinnerNode, nullptr);
            EXPECT_EQ(records[p].cellNode, nullptr);
        }
    }
    // Five slots, all locked at the start; a cell per spinner model.
    testing_support::GameStage stage;
    const std::vector<CardslotDataHandle> slots = data().getCardslotInfoFromPlist();
    ASSERT_EQ(slots.size(), 5u);
    for (const auto& slot : slots) EXPECT_FALSE(slot.isSlotUnLocked || slot.isCanUnLocked);
    EXPECT_EQ(data().getBackpackInfoFromPlist().size(), data().getSpinnerAllInfoFromPlist().size());
}

// Changes two fields at different positions and compares the whole table afterwards, so a write to
// a neighbouring entry or to another field of the same entry would show. Position 0 alone would
// not prove the offset holds further on, hence position 2 as well.
TEST(CardslotTables, PositionZeroIsCardslot1ButBackpack0) {
    for (const Table& t : tables()) {
        testing_support::GameStage stage;
        t.set(0, "isCanUnLocked", Value(true));
        t.set(2, "currentSlotSpinnerId", Value("10007"));
        EXPECT_TRUE(stage.logged(std::string("set") + t.logName + "-path:" + data_tests::pathOf(stage, t.file)));
        // Starts from the defaults because a set with no earlier read also has to create the
        // working copy before it changes it.
        ValueMap expected = data_tests::defaultTable(t.file);
        expected[keyAt(t, 0)].asValueMap()["isCanUnLocked"] = Value(true);
        expected[keyAt(t, 2)].asValueMap()["currentSlotSpinnerId"] = Value("10007");
        EXPECT_EQ(data_tests::readTable(stage, t.file), expected) << t.file;
        EXPECT_TRUE(t.get().at(0).isCanUnLocked);
        EXPECT_EQ(t.get().at(2).currentSlotSpinnerId, "10007");
    }
}

TEST(CardslotTables, ASetThatFindsNothingToChangeLeavesTheFileAlone) {
    struct Case {
        int position;
        const char* key;
        bool logsMissingKey;
    };
    // An existing entry without the key logs the missing key, even when that key is empty. A
    // position outside the table logs no such line: -1 would be Cardslot_0 or backpack_-1, and 99
    // would be Cardslot_100 or backpack_99, none of which the default tables hold.
    const Case cases[] = {{0, "slotColour", true}, {1, "", true}, {-1, "isSlotEmpty", false}, {99, "isSlotEmpty", false}};
    for (const Table& t : tables()) {
        for (const Case& c : cases) {
            testing_support::GameStage stage;
            // The read creates the working copy, so there are bytes to compare. The log is cleared
            // after it so that the lines checked below come from the set alone.
            ASSERT_FALSE(t.get().empty());
            const std::string before = data_tests::bytesOf(stage, t.file);
            stage.clearLog();
            t.set(c.position, c.key, Value(true));
            // Compares bytes, not parsed values, so that even rewriting the same contents in
            // another layout would count as a change.
            EXPECT_EQ(data_tests::bytesOf(stage, t.file), before) << t.file << " " << c.position << " " << c.key;
            const std::string missing = std::string(t.logName) + "-changeStr:" + c.key + " 不存在";
            EXPECT_EQ(stage.logged(missing), c.logsMissingKey) << missing;
        }
    }
}

TEST(CardslotTables, ReadingStopsAtTheFirstMissingOrMistypedEntry) {
    struct Case {
        const char* what;
        std::vector<int> positions;  // positions that hold a dictionary
        std::vector<int> strings;    // positions that hold text instead
        std::size_t records;
    };
    // Positions 0, 1 and 3 are Cardslot_1, _2 and _4 in the slot table. The reader finds two
    // entries, misses Cardslot_3 and returns 2 records; the entry after the gap is not reached.
    // Text in place of a dictionary ends the run just as a missing key does.
    const Case cases[] = {
        {"positions 0, 1, 3", {0, 1, 3}, {}, 2},
        {"no position 0", {1, 2}, {}, 0},
        {"text at position 1", {0, 2}, {1}, 1},
        {"five in a row", {0, 1, 2, 3, 4}, {}, 5},
    };
    for (const Table& t : tables()) {
        for (const Case& c : cases) {
            testing_support::GameStage stage;
            ValueMap table;
            for (int p : c.positions) table[keyAt(t, p)] = Value(cell(std::to_string(10001 + p)));
            for (int p : c.strings) table[keyAt(t, p)] = Value("not a slot");
            data_tests::writeTable(stage, t.file, table);
            EXPECT_EQ(t.get().size(), c.records) << t.file << ": " << c.what;
        }
    }
}

// Unlike the reader, a refresh does not stop at a gap. The cell at position p gets number 10001 +
// p when there is a spinner for it, and is left as it was when there is not.
TEST(CardslotTables, RefreshTiesEveryExistingCellToItsSpinnerNumber) {
    struct Case {
        const char* what;
        std::vector<int> cells;  // empty: the default table
    };
    // The last two tables have gaps on purpose: cell 60 stands far behind cell 1, and cells 2 to 4
    // have no position 0 before them. Cell 60 also lies past the last spinner, so it must keep its
    // "x".
    const Case cases[] = {{"default table", {}}, {"cells 0, 1 and 60", {0, 1, 60}}, {"cells 2 to 4", {2, 3, 4}}};
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        if (!c.cells.empty()) {
            ValueMap table;
            for (int p : c.cells) table["backpack_" + std::to_string(p)] = Value(cell("x"));
            data_tests::writeTable(stage, "Backpack.plist", table);
        }
        data().refreshBackpackInfoToPlist();
        const ValueMap after = data_tests::readTable(stage, "Backpack.plist");
        const std::size_t spinners = data().getSpinnerAllInfoFromPlist().size();
        for (const auto& [key, entry] : after) {
            // Takes the position from the key, "backpack_60" giving 60, so the check does not
            // depend on the order in which the map yields its entries.
            const int position = std::stoi(key.substr(std::string("backpack_").size()));
            const Value& id = entry.asValueMap().at("currentSlotSpinnerId");
            if (position < int(spinners)) {
                EXPECT_EQ(id, Value(10001 + position)) << c.what << ": " << key << " holds an integer";
            } else {
                EXPECT_EQ(id, Value("x")) << c.what << ": " << key << " has no spinner";
            }
        }
        // The default table has 50 cells. A refresh must not fill the gaps, so three cells stay
        // three.
        const std::size_t cellCount = c.cells.empty() ? 50 : c.cells.size();
        EXPECT_EQ(after.size(), cellCount) << c.what << ": no cell is added";
    }
    testing_support::GameStage stage;
    data().refreshBackpackInfoToPlist();
    const std::vector<CardslotDataHandle> cells = data().getBackpackInfoFromPlist();
    // The refreshed number is an integer in the file, but the record carries it as text: cell 0
    // reads "10001".
    for (std::size_t c = 0; c < cells.size(); ++c) EXPECT_EQ(cells[c].currentSlotSpinnerId, std::to_string(10001 + c));
    // A refresh that finds every cell tied already writes nothing.
    const std::string before = data_tests::bytesOf(stage, "Backpack.plist");
    data().refreshBackpackInfoToPlist();
    EXPECT_EQ(data_tests::bytesOf(stage, "Backpack.plist"), before);
}

// The cell without the key must come out unchanged, with no key added to it, and the cell behind
// it must still be tied. For backpack_1 that is 10001 + 1 = 10002.
TEST(CardslotTables, RefreshLogsACellWithoutItsSpinnerKeyAndGoesOn) {
    testing_support::GameStage stage;
    ValueMap broken = cell("x");
    broken.erase("currentSlotSpinnerId");
    data_tests::writeTable(stage, "Backpack.plist",
                           {{"backpack_0", Value(broken)}, {"backpack_1", Value(cell("x"))}});
    data().refreshBackpackInfoToPlist();
    EXPECT_TRUE(stage.logged("Backpack-changeStr:currentSlotSpinnerId 不存在"));
    const ValueMap after = data_tests::readTable(stage, "Backpack.plist");
    EXPECT_EQ(after.at("backpack_0").asValueMap(), broken);
    EXPECT_EQ(after.at("backpack_1").asValueMap().at("currentSlotSpinnerId"), Value(10002));
}

// A cell is refused when its spinner number is found in the table, wherever that cell stands and
// whether the number is stored as text or as an integer. Otherwise it goes to the key after the
// unbroken run of cells from position 0.
TEST(CardslotTables, AddAppendsACellOnlyForASpinnerWithoutOne) {
    struct Case {
        const char* what;
        ValueMap table;
        Value entry;
        bool added;
        const char* key;      // where the entry lands when added
        const char* logLine;  // nullptr: none expected
    };
    // With text at backpack_1 the run is one cell long, so the next key is backpack_1 and the add
    // fails. Had the key come from the table's size of 2, backpack_2 would have been free. In the
    // gap case the duplicate sits at backpack_2, behind the end of the run, and still counts.
    const Case cases[] = {
        {"new spinner", {{"backpack_0", Value(cell("10001"))}, {"backpack_1", Value(cell("10002"))}},
         Value(cell("10003")), true, "backpack_2", nullptr},
        {"spinner has a cell", {{"backpack_0", Value(cell("10001"))}, {"backpack_1", Value(cell("10002"))}},
         Value(cell("10002")), false, nullptr, nullptr},
        {"same number stored as an integer",
         {{"backpack_0", Value(ValueMap{{"currentSlotSpinnerId", Value(10001)}})}}, Value(cell("10001")), false,
         nullptr, nullptr},
        {"spinner has a cell after a gap", {{"backpack_0", Value(cell("10001"))}, {"backpack_2", Value(cell("10003"))}},
         Value(cell("10003")), false, nullptr, nullptr},
        {"next key is taken by text", {{"backpack_0", Value(cell("10001"))}, {"backpack_1", Value("junk")}},
         Value(cell("10005")), false, nullptr, "backpack_1已经存在"},
        {"entry is not a dictionary", {{"backpack_0", Value(cell("10001"))}}, Value("10009"), false, nullptr,
         "DataHandle: a backpack cell must be a dictionary; nothing added"},
        {"empty table", {}, Value(cell("10001")), true, "backpack_0", nullptr},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        data_tests::writeTable(stage, "Backpack.plist", c.table);
        const std::string before = data_tests::bytesOf(stage, "Backpack.plist");
        EXPECT_EQ(data().addBackpackInfoToPlist(c.entry), c.added) << c.what;
        // The path is logged in every case, including those where the entry is refused.
        EXPECT_TRUE(stage.logged("setBackpack-path2:" + data_tests::pathOf(stage, "Backpack.plist"))) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(stage.logged(c.logLine)) << c.what;
        }
        // A refused entry has a null key in its case, so the loop must leave here before the key
        // is used. The file must be byte for byte what it was.
        if (!c.added) {
            EXPECT_EQ(data_tests::bytesOf(stage, "Backpack.plist"), before) << c.what;
            continue;
        }
        ValueMap expected = c.table;
        expected[c.key] = c.entry;
        EXPECT_EQ(data_tests::readTable(stage, "Backpack.plist"), expected) << c.what;
    }
}

// Compares records by index, which works because both readers return the slots in key order. The
// last flag is checked against false and not against the plist, since the JSON reader does not
// carry it over.
TEST(CardslotTables, TheJsonFormReadsLikeThePlistWithoutTheUnlockableFlag) {
    testing_support::GameStage stage;
    const std::vector<CardslotDataHandle> fromJson = data().getCardslotInfoFromJson();
    const std::vector<CardslotDataHandle> fromPlist = data().getCardslotInfoFromPlist();
    ASSERT_EQ(fromJson.size(), 5u);
    ASSERT_EQ(fromJson.size(), fromPlist.size());
    for (std::size_t i = 0; i < fromJson.size(); ++i) {
        EXPECT_EQ(fromJson[i].slotInfo, fromPlist[i].slotInfo);
        EXPECT_EQ(fromJson[i].slotIndex, fromPlist[i].slotIndex);
        EXPECT_EQ(fromJson[i].currentSlotSpinnerId, fromPlist[i].currentSlotSpinnerId);
        EXPECT_EQ(fromJson[i].isSlotEmpty, fromPlist[i].isSlotEmpty);
        EXPECT_EQ(fromJson[i].isSlotUnLocked, fromPlist[i].isSlotUnLocked);
        EXPECT_FALSE(fromJson[i].isCanUnLocked);
    }
}
