/*
 * Checks how DataHandle stores changes that span several plist tables and the preferences
 * database. A CommitScope gathers changes and stores them together when the outermost scope ends;
 * a journal in the writable folder lets the next start finish a commit that was cut short. The
 * tests look past DataHandle at the stored keys and file bytes, to tell what is staged from what
 * is stored. The rest cover a preferences database that is unavailable, damaged or copied by a
 * backup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TableFiles.h"
#include "data/CommitScope.h"
#include "data/DataCommit.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefault.h"

using engine::Value;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }
engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }

}  // namespace

TEST(DataCommit, ChangesInAScopeAreSeenAtOnceAndStoredWhenTheOutermostScopeEnds) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(100);
    // Reading creates the working copy of the slot table, so there are bytes to compare while the
    // scope is open.
    data().getCardslotInfoFromPlist();
    const std::string slotsBefore = data_tests::bytesOf(stage, "Cardslot.plist");
    {
        CommitScope gesture;
        data().setAllSpinnerGold(40);
        data().setCardslotInfoToPlist(2, "isSlotUnLocked", true);
        {
            CommitScope inner;
            data().setCurrentSpinnerId("10003");
        }
        // Staged, not stored: the inner scope joined the outer one.
        EXPECT_EQ(data().getAllSpinnerGold(), 40);
        EXPECT_TRUE(data().getCardslotInfoFromPlist()[2].isSlotUnLocked);
        EXPECT_EQ(data().getCurrentSpinnerId(), "10003");
        EXPECT_EQ(store().getDoubleForKey("_spinner_all_gold"), 100);
        // The spinner id was never stored in this stage, so the database still gives the default
        // for a missing key, an empty string.
        EXPECT_EQ(store().getStringForKey("_currentSpinnerId"), "");
        EXPECT_EQ(data_tests::bytesOf(stage, "Cardslot.plist"), slotsBefore);
    }
    EXPECT_EQ(store().getDoubleForKey("_spinner_all_gold"), 40);
    EXPECT_EQ(store().getStringForKey("_currentSpinnerId"), "10003");
    // Position 2 is the entry Cardslot_3, because slot keys count from 1.
    EXPECT_TRUE(data_tests::readTable(stage, "Cardslot.plist")["Cardslot_3"].asValueMap()["isSlotUnLocked"].asBool());
    // The table's last good copy is written with it; no journal or temporary stays behind.
    EXPECT_EQ(data_tests::bytesOf(stage, "Cardslot.plist.bak"), data_tests::bytesOf(stage, "Cardslot.plist"));
    // Temporaries start with a dot, so a leading dot in a name is enough to find one.
    for (const auto& entry : std::filesystem::directory_iterator(stage.writableDir())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        EXPECT_NE(entry.path().filename(), "commit.journal");
    }
}

// Builds by hand the state of a commit killed after its journal was written: a finished temporary
// for the slots, and a journal with one rename, one file removal, one key to set and one key to
// clear.
TEST(DataCommit, AJournalLeftByAKillIsCarriedOutOnceAtStartAndStrayTemporariesGo) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(100);
    const std::filesystem::path dir = stage.writableDir();
    engine::ValueMap slots = data_tests::readTable(stage, "Cardslot.plist");
    slots["Cardslot_1"].asValueMap()["currentSlotSpinnerId"] = Value("10009");
    std::ofstream(dir / ".Cardslot.plist.Ab12Cd") << engine::Plist::serialize(Value(slots));
    // What a commit writes before it stores anything, had the kill come right after.
    engine::ValueMap journal;
    // A rename is a pair: the temporary's name first, then the table it replaces. Both are plain
    // names inside the writable folder.
    journal["renames"].asValueVector().push_back(engine::ValueVector{Value(".Cardslot.plist.Ab12Cd"), Value("Cardslot.plist")});
    journal["removals"].asValueVector().push_back(Value("Achievement.plist"));
    engine::ValueMap key{{"key", Value("_spinner_all_gold")}, {"value", Value(7.0)}};
    journal["keys"].asValueVector().push_back(Value(key));
    // An entry without a value clears its key. The id set to "10002" on the next line must
    // therefore read as empty after recovery.
    journal["keys"].asValueVector().push_back(Value(engine::ValueMap{{"key", Value("_currentSpinnerId")}}));
    data().setCurrentSpinnerId("10002");
    std::ofstream(dir / "commit.journal") << engine::Plist::serialize(Value(journal));
    // The journal names neither of these two temporaries, so recovery has nothing to finish with
    // them and deletes them. The .profile file also starts with a dot but lacks the table and
    // suffix pattern, so it must survive.
    std::ofstream(dir / ".SpinnerModel.plist.Zz99Yy") << "half a table";
    std::ofstream(dir / ".commit.journal.Qq11Ww") << "half a journal";
    std::ofstream(dir / ".profile") << "not ours";

    // The second pass finds no journal and must leave the recovered state as it is.
    for (int start = 0; start < 2; ++start) {
        data().recoverStoredState();
        EXPECT_EQ(data().getCardslotInfoFromPlist()[0].currentSlotSpinnerId, "10009");
        EXPECT_EQ(data().getAllSpinnerGold(), 7);
        EXPECT_EQ(data().getCurrentSpinnerId(), "");
        EXPECT_FALSE(data_tests::exists(stage, "Achievement.plist"));
        EXPECT_FALSE(data_tests::exists(stage, "commit.journal"));
        EXPECT_FALSE(data_tests::exists(stage, ".SpinnerModel.plist.Zz99Yy"));
        EXPECT_FALSE(data_tests::exists(stage, ".commit.journal.Qq11Ww"));
        EXPECT_TRUE(data_tests::exists(stage, ".profile"));
    }
}

// The ".." leads out of the writable folder. Recovery then carries out nothing from the journal
// and renames it with a .corrupt ending.
TEST(DataCommit, AJournalNamingFilesElsewhereIsSetAsideUnused) {
    testing_support::GameStage stage;
    const std::filesystem::path dir = stage.writableDir();
    std::ofstream(dir.parent_path() / "victim.txt") << "keep";
    engine::ValueMap journal;
    journal["removals"].asValueVector().push_back(Value("../victim.txt"));
    std::ofstream(dir / "commit.journal") << engine::Plist::serialize(Value(journal));
    data().recoverStoredState();
    EXPECT_TRUE(std::filesystem::exists(dir.parent_path() / "victim.txt"));
    EXPECT_TRUE(data_tests::exists(stage, "commit.journal.corrupt"));
    std::filesystem::remove(dir.parent_path() / "victim.txt");
}

TEST(DataCommit, NothingIsWrittenWhileTheStoreIsUnavailable) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(100);
    data().getCardslotInfoFromPlist();
    const std::string slots = data_tests::bytesOf(stage, "Cardslot.plist");
    // The connection has to be closed before the file is moved, since an open one would go on
    // using the moved file. A folder under the database's name then makes opening it fail.
    store().close();
    const std::string file = data_tests::pathOf(stage, "preferences.sqlite3");
    std::filesystem::rename(file, file + ".away");
    std::filesystem::create_directory(file);
    EXPECT_FALSE(data().isStoreAvailable());
    EXPECT_FALSE(data().mayStartNewGame());
    data().resetAllData();
    EXPECT_TRUE(stage.logged("DataHandle: the preferences store is unavailable; the new-game reset does not run"));
    // Table changes are refused too, although the plist itself could be written, so tables and
    // preferences cannot drift apart.
    data().setCardslotInfoToPlist(0, "isSlotUnLocked", true);
    EXPECT_EQ(data_tests::bytesOf(stage, "Cardslot.plist"), slots);

    // Back: the next read opens it again, once its pause has passed.
    std::filesystem::remove(file);
    std::filesystem::rename(file + ".away", file);
    EXPECT_TRUE(stage.framesUntil([] { return data().isStoreAvailable(); }));
    EXPECT_EQ(data().getAllSpinnerGold(), 100);
}

// With the preferences unreadable, the tables are the remaining evidence of a game. One unlocked
// spinner blocks a new game and makes the guide count as finished; untouched default tables allow
// the new game.
TEST(DataCommit, LostPreferencesKeepATableThatShowsAGameInProgress) {
    for (const bool progress : {true, false}) {
        SCOPED_TRACE(progress ? "a spinner unlocked" : "the default tables");
        testing_support::GameStage stage;
        if (progress) data().setSpinnerInfoToPlist("10005", "SpinnerIsUnLocked", true);
        data().getCardslotInfoFromPlist();
        store().close();
        // The contents begin like a database but are not one. The file must be set aside as
        // .corrupt in both cases.
        data_tests::writeBytes(stage, "preferences.sqlite3", "SQLite format 3 but not really");
        const std::string spinners = data_tests::bytesOf(stage, "SpinnerModel.plist");
        EXPECT_EQ(data().mayStartNewGame(), !progress);
        EXPECT_EQ(data().getIsGuideFinish(), progress);
        EXPECT_EQ(data_tests::bytesOf(stage, "SpinnerModel.plist"), spinners);
        EXPECT_TRUE(data_tests::exists(stage, "preferences.sqlite3.corrupt"));
    }
}

TEST(DataCommit, GoingToTheBackgroundLeavesEverythingInTheDatabaseFile) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(4321);
    data().checkpointStore();
    // A backup that copies the database file alone.
    const std::filesystem::path copy = stage.writableDir() / "copy";
    std::filesystem::create_directory(copy);
    std::filesystem::copy_file(stage.writableDir() / "preferences.sqlite3", copy / "preferences.sqlite3");
    // Closing first makes the next read open a new connection, which finds the copy through the
    // changed writable path. The amount is there only if the checkpoint had put it into the main
    // file.
    store().close();
    engine::Director::getInstance()->getFileUtils().setWritablePath(copy.string());
    EXPECT_EQ(data().getAllSpinnerGold(), 4321);
}
