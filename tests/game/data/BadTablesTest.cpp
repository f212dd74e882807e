/*
 * Damages the stored tables in several ways and checks what DataHandle then reads, writes, moves
 * aside and logs. The central test stores a small game, spoils one file at a time and compares
 * that file, the other files and the preferences with their state before. The remaining tests
 * cover a table without a good copy, a missing default table and a table just past the size bound.
 * Recovery happens during a read, so each test calls a DataHandle reader before it looks at the
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TableFiles.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"

using engine::Value;
using engine::ValueMap;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

// The files whose bytes are recorded before the damage; a table added to targets() must be listed
// here too, since its good contents are taken from that record.
const std::vector<std::string> kFiles = {"SpinnerModel.plist", "Cardslot.plist", "Backpack.plist",
                                         "Achievement.plist", "Achievement_Num.plist", "Language.plist"};

// A file of each table, with every kind of entry a reader looks for, all of the wrong type.
std::string wrongTypes() {
    // This is a well-formed property list, so it loads as a table and the failure comes only when
    // a reader looks at an entry. One text serves for every target because it holds a key that
    // each of the readers looks up.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>10001</key><string>x</string><key>Cardslot_1</key><string>x</string>
<key>backpack_0</key><string>x</string><key>0</key><integer>3</integer>
<key>CurLanguage</key><string>0</string>
</dict></plist>
)";
}

struct Damage {
    const char* what;
    // Gets the file's good bytes, which only the two cutting cases use; the others return fixed
    // contents.
    std::function<std::string(const std::string& good)> make;
};

const Damage kDamages[] = {
    {"truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
    {"cut before the last tag", [](const std::string& good) { return good.substr(0, good.rfind("</plist>")); }},
    {"garbage", [](const std::string&) {
         const char bytes[] = "\x00\xff\xfe<dict>\x01junk\x7f";
         // The first byte is a NUL, so the length has to be given: built from the pointer alone
         // the string would be empty. The 1 taken off is the literal's own terminator.
         return std::string(bytes, sizeof bytes - 1);
     }},
    {"empty", [](const std::string&) { return std::string(); }},
    {"another XML document", [](const std::string&) { return std::string("<html><body>404</body></html>"); }},
    {"an array at the root", [](const std::string&) {
         // Well-formed, but the root is not a dictionary, so it counts as unreadable just like
         // broken XML.
         return std::string(R"(<?xml version="1.0"?><plist version="1.0"><array><string>a</string></array></plist>)");
     }},
    {"bad integer", [](const std::string&) {
         // One bad number makes the whole file unreadable, whichever table it stands in for, even
         // though the other tables have no use for this key.
         return std::string(R"(<plist version="1.0"><dict><key>CurLanguage</key><integer>1x</integer></dict></plist>)");
     }},
    {"entries of the wrong type", [](const std::string&) { return wrongTypes(); }},
};

// What each damaged file must read as, and the changes that must then write nothing.
struct Target {
    const char* file;
    // Reads the fallbacks and, except for the language file, also tries a change. The test
    // compares the file's bytes afterwards, which is how a write over the damaged file would be
    // noticed.
    std::function<void()> expectFallback;
    std::function<void()> expectStoredGame;  // what storeAGame left in this file
};

std::vector<Target> targets() {
    DataHandle* d = &data();
    // A cell that would be a valid addition, so that its refusal is due to the unreadable backpack
    // and not to the cell.
    ValueMap newCell = {{"currentSlotSpinnerId", Value("10077")}, {"isSlotEmpty", Value(false)}};
    return {
        {"SpinnerModel.plist",
         [d] {
             EXPECT_TRUE(d->getSpinnerInfoFromPlist("10001", "SpinnerPrefer").isNull());
             EXPECT_TRUE(d->getSpinnerAllInfoFromPlist().empty());
             EXPECT_EQ(d->getCurrentUnLockSpinnerNum(), 0);
             d->setSpinnerInfoToPlist("10001", "SpinnerIsUsed", Value(false));
         },
         [d] { EXPECT_EQ(d->getCurrentUnLockSpinnerNum(), 2); }},
        {"Cardslot.plist",
         [d] {
             EXPECT_TRUE(d->getCardslotInfoFromPlist().empty());
             d->setCardslotInfoToPlist(0, "isSlotUnLocked", Value(true));
         },
         [d] {
             // A failed ASSERT leaves only this lambda, but that is enough to keep the index below
             // from running past an empty vector.
             ASSERT_EQ(d->getCardslotInfoFromPlist().size(), 5u);
             EXPECT_TRUE(d->getCardslotInfoFromPlist()[0].isSlotUnLocked);
         }},
        {"Backpack.plist",
         [d, newCell] {
             EXPECT_TRUE(d->getBackpackInfoFromPlist().empty());
             // With no cells read, the refresh must not write an empty backpack over the file, and
             // adding a cell must report failure.
             d->refreshBackpackInfoToPlist();
             EXPECT_FALSE(d->addBackpackInfoToPlist(Value(newCell)));
         },
         [d] {
             ASSERT_EQ(d->getBackpackInfoFromPlist().size(), 50u);
             EXPECT_EQ(d->getBackpackInfoFromPlist()[49].currentSlotSpinnerId, "10050");
         }},
        {"Achievement.plist",
         [d] {
             EXPECT_TRUE(d->getAchInfoFromPlist(0, "needCollectNum").isNull());
             d->setAchInfoToPlist(0, "needCollectNum", Value(1));
         },
         [d] { EXPECT_EQ(d->getAchInfoFromPlist(1, "receiveDiamondNum"), Value(11)); }},
        {"Achievement_Num.plist",
         [d] {
             EXPECT_TRUE(d->getAchIndexNumVecFromPlist().empty());
             d->setAchIndexNumToPlist(0, 5);
         },
         [d] {
             ASSERT_FALSE(d->getAchIndexNumVecFromPlist().empty());
             EXPECT_EQ(d->getAchIndexNumVecFromPlist()[0], 1);
         }},
        {"Language.plist", [d] { EXPECT_EQ(d->getLanguageIndex(), 1); }, [d] { EXPECT_EQ(d->getLanguageIndex(), 2); }},
    };
}

// Every table copied and changed once, the language file in place, and a few preferences.
void storeAGame(const testing_support::Stage& stage) {
    // Each value set here is one that an expectStoredGame or the preference checks look for later,
    // so the two sides have to be changed together.
    DataHandle& d = data();
    d.setAllSpinnerGold(777);
    d.setCurrentSpinnerId("10002");
    d.setCurrentBoxNum(3);
    d.setSpinnerInfoToPlist("10002", "SpinnerIsUnLocked", Value(true));
    d.setCardslotInfoToPlist(0, "isSlotUnLocked", Value(true));
    d.refreshBackpackInfoToPlist();
    d.setAchInfoToPlist(1, "receiveDiamondNum", Value(11));
    d.setAchIndexNumToPlist(0, 1);
    // The language file is put in place by hand from the resources, and its index is then changed
    // in the file and not through DataHandle.
    const std::string language =
        engine::Director::getInstance()->getFileUtils().getDataFromFile("res/Language.plist");
    data_tests::writeBytes(stage, "Language.plist", language);
    // Index 1 is also the fallback for an unreadable file. The game therefore stores 2, so that a
    // later 2 can only have come from the file.
    ASSERT_EQ(d.getLanguageIndex(), 1);
    data_tests::writeTable(stage, "Language.plist", [&] {
        ValueMap table = data_tests::readTable(stage, "Language.plist");
        table["CurLanguage"] = Value(2);
        return table;
    }());
    ASSERT_EQ(d.getLanguageIndex(), 2);
}

}  // namespace

// A game table that cannot be read is moved aside and its last good copy comes back; the
// language file, and a table that reads but holds entries of the wrong type, give the fallbacks
// and are left for a person to look at. Nothing else is touched either way.
TEST(BadTables, DamagedTablesAreRestoredOrReadAsTheirFallbacksAndLoseNothingElse) {
    // Six targets with eight kinds of damage give 48 rounds, each with its own stage and freshly
    // stored game, so no repair or leftover file carries over.
    for (const Target& target : targets()) {
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE(std::string(target.file) + ", " + damage.what);
            testing_support::GameStage stage;
            storeAGame(stage);
            std::map<std::string, std::string> before;
            // Recorded before the damage, as these bytes serve three purposes: the source for
            // cutting, the expected restored file and the good file written back at the end.
            for (const auto& file : kFiles) before[file] = data_tests::bytesOf(stage, file);
            const std::string damaged = damage.make(before[target.file]);
            data_tests::writeBytes(stage, target.file, damaged);
            stage.clearLog();
            // Compares with the label in kDamages; rewording the label there without this line
            // would put the case on the wrong branch.
            const bool readable = std::string(damage.what) == "entries of the wrong type";
            // A table with wrong entry types still parses, so nothing is moved. For example, a
            // truncated Backpack.plist is restored, while a truncated Language.plist gives index 1
            // and stays where it is.
            const bool restorable = !readable && std::string(target.file) != "Language.plist";

            if (restorable) {
                // Must come before the file checks: the read inside it is what moves the damaged
                // file aside and brings the good copy back.
                target.expectStoredGame();
                EXPECT_EQ(data_tests::bytesOf(stage, target.file), before[target.file]);
                EXPECT_EQ(data_tests::bytesOf(stage, std::string(target.file) + ".corrupt"), damaged);
                EXPECT_TRUE(stage.logged("DataHandle: '" + data_tests::pathOf(stage, target.file) +
                                         "' could not be read; moved it to '" +
                                         data_tests::pathOf(stage, std::string(target.file) + ".corrupt") +
                                         "' and restored its last good copy"));
            } else {
                target.expectFallback();
                // Only the language file gets here unreadable. Entries of the wrong type parse
                // without an error, so no log line is required for them.
                if (!readable) {
                    bool explained = false;
                    for (const auto& line : stage.logLines()) {
                        // Both parts have to be in the same line, so a complaint about another
                        // file does not count.
                        explained |= line.find(data_tests::pathOf(stage, target.file)) != std::string::npos &&
                                     line.find("malformed") != std::string::npos;
                    }
                    EXPECT_TRUE(explained);
                }
                // The attempted changes have run by now, so equal bytes show that they wrote
                // nothing.
                EXPECT_EQ(data_tests::bytesOf(stage, target.file), damaged);
            }
            for (const auto& file : kFiles) {
                if (file != target.file) {
                    EXPECT_EQ(data_tests::bytesOf(stage, file), before[file]) << file;
                }
            }
            EXPECT_EQ(data().getAllSpinnerGold(), 777);
            EXPECT_EQ(data().getCurrentSpinnerId(), "10002");
            EXPECT_EQ(data().getCurrentBoxNum(), 3);
            // Equal bytes are not enough for the other tables; DataHandle must also still read the
            // stored game from them.
            for (const Target& other : targets()) {
                if (other.file != target.file) other.expectStoredGame();
            }

            // Once a good file is back it is read again: nothing stale is kept.
            data_tests::writeBytes(stage, target.file, before[target.file]);
            // After a fallback this read must give new values, such as language index 2 where the
            // damaged file gave 1, so the failed result may not be remembered.
            target.expectStoredGame();
        }
    }
}

TEST(BadTables, ADamagedTableWithoutAGoodCopyGetsTheDefaults) {
    testing_support::GameStage stage;
    storeAGame(stage);
    // The last good copy lies beside the table under ".bak"; without it the default table is the
    // only source left.
    std::filesystem::remove(data_tests::pathOf(stage, "Cardslot.plist.bak"));
    data_tests::writeBytes(stage, "Cardslot.plist", "<plist><dict><key>Cardslot_1");
    // This read does the repair, so the checks of the files and the log have to follow it. The
    // slot changed by storeAGame is lost here, as the result equals the default.
    const std::vector<CardslotDataHandle> slots = data().getCardslotInfoFromPlist();
    ASSERT_EQ(slots.size(), data_tests::defaultTable("Cardslot.plist").size());
    EXPECT_EQ(data_tests::readTable(stage, "Cardslot.plist"), data_tests::defaultTable("Cardslot.plist"));
    EXPECT_EQ(data_tests::bytesOf(stage, "Cardslot.plist.corrupt"), "<plist><dict><key>Cardslot_1");
    EXPECT_TRUE(stage.logged("DataHandle: '" + data_tests::pathOf(stage, "Cardslot.plist") + "' could not be read; moved it to '" +
                             data_tests::pathOf(stage, "Cardslot.plist.corrupt") +
                             "'; it has no good copy, so the default table comes back"));
}

TEST(BadTables, AMissingDefaultTableMakesNoEmptyWorkingCopy) {
    testing_support::GameStage stage;
    // Both the root and the search paths must change before the first read, since that read is
    // when the default would be found and copied.
    engine::Director::getInstance()->getFileUtils().setResourceRoot(stage.writableDir().string() + "/nowhere");
    engine::Director::getInstance()->getFileUtils().setSearchPaths({});
    EXPECT_TRUE(data().getSpinnerAllInfoFromPlist().empty());
    EXPECT_TRUE(data().getCardslotInfoFromPlist().empty());
    // An empty result must stay a result only: no file may appear that could later be taken for
    // the player's own table.
    EXPECT_FALSE(data_tests::exists(stage, "SpinnerModel.plist"));
    EXPECT_FALSE(data_tests::exists(stage, "Cardslot.plist"));
    EXPECT_TRUE(stage.logged("DataHandle: the default table 'res/plist/SpinnerModel.plist' is missing or unreadable; '" +
                             data_tests::pathOf(stage, "SpinnerModel.plist") + "' not created"));
}

// Every change reads, parses and writes a table whole, so a valid table of any size would make
// each one as slow and as big: one past the bound is refused like a damaged one, moved aside
// whole, and its last good copy comes back. One at the bound is read as it is.
TEST(BadTables, ATablePastTheSizeBoundIsMovedAsideAndItsGoodCopyComesBack) {
    constexpr std::size_t kBound = engine::FileUtils::kMaxPropertyListBytes;
    testing_support::GameStage stage;
    // Goes through DataHandle so that a good copy is kept, and makes the table differ from the
    // default. The restored table can then be told from a default one.
    data().setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", true);
    const ValueMap good = data_tests::readTable(stage, "SpinnerModel.plist");
    // Replaces one text value of the good table with filler; each 'x' adds exactly one byte to the
    // written file.
    const auto grown = [&good](std::size_t filler) {
        ValueMap table = good;
        table["10001"].asValueMap()["SpinnerEffects"] = Value(std::string(filler, 'x'));
        return table;
    };
    data_tests::writeTable(stage, "SpinnerModel.plist", grown(kBound));
    // The first file serves only for measuring and is not read through DataHandle, which would
    // move it aside. If all but the filler took 5000 bytes, the file would have kBound + 5000
    // bytes, and a filler of kBound - 5000 would bring it to exactly kBound.
    const std::size_t overhead = data_tests::bytesOf(stage, "SpinnerModel.plist").size() - kBound;

    data_tests::writeTable(stage, "SpinnerModel.plist", grown(kBound - overhead));
    ASSERT_EQ(data_tests::bytesOf(stage, "SpinnerModel.plist").size(), kBound);
    // The bound itself is still allowed: the full filler comes back, not the good table's value.
    EXPECT_EQ(data().getSpinnerInfoFromPlist("10001", "SpinnerEffects").asString().size(), kBound - overhead);

    data_tests::writeTable(stage, "SpinnerModel.plist", grown(kBound - overhead + 1));
    const std::string past = data_tests::bytesOf(stage, "SpinnerModel.plist");
    ASSERT_EQ(past.size(), kBound + 1);
    stage.clearLog();
    // This read finds the file one byte too long and already answers from the restored copy. That
    // copy is still the one from the change through DataHandle; writing and reading the file at
    // the bound did not replace it.
    EXPECT_EQ(data().getSpinnerInfoFromPlist("10001", "SpinnerEffects"), good.at("10001").asValueMap().at("SpinnerEffects"));
    // Position 2 is spinner 10003, whose unlocking the default table does not have.
    EXPECT_TRUE(data().getSpinnerAllInfoFromPlist().at(2).isUnLocked);
    EXPECT_EQ(data_tests::readTable(stage, "SpinnerModel.plist"), good);
    EXPECT_EQ(data_tests::bytesOf(stage, "SpinnerModel.plist.corrupt"), past);
    // The number in the message is kBound written out, so a change of the constant needs a change
    // here.
    EXPECT_TRUE(stage.logged("TableCache: cannot read property list '" + data_tests::pathOf(stage, "SpinnerModel.plist") +
                             "': larger than 1048576 bytes"));
}
