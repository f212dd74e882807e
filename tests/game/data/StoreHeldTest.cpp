#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TableFiles.h"
#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataCommit.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefault.h"
#include "support/StoreLocker.h"

using engine::Value;
using testing_support::StoreLocker;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }
engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }

std::string database(const testing_support::Stage& stage) { return data_tests::pathOf(stage, "preferences.sqlite3"); }

// What a new start reads: the store opened afresh and any journal carried out or taken up.
void restart() {
    store().close();
    data().recoverStoredState();
}

bool slotUnlocked(int slot) { return data().getCardslotInfoFromPlist()[static_cast<std::size_t>(slot)].isSlotUnLocked; }

}  // namespace

// A store that is new while the tables show a game in progress was lost, not begun: the game
// goes on from the tables, and no new game deletes them.
TEST(LostStore, ADeletedOrEmptiedFileBesideTablesOfAGameKeepsTheGame) {
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "0 bytes");
        testing_support::GameStage stage;
        data().setSpinnerInfoToPlist("10005", "SpinnerIsUnLocked", true);
        data().setIsGuideFinish(true);
        data().setAllSpinnerGold(900);
        store().close();
        std::filesystem::remove(database(stage));
        if (!deleted) data_tests::writeBytes(stage, "preferences.sqlite3", "");
        const std::string spinners = data_tests::bytesOf(stage, "SpinnerModel.plist");

        EXPECT_FALSE(data().mayStartNewGame());
        EXPECT_TRUE(data().getIsGuideFinish());
        EXPECT_FALSE(Public_universal::getInstance()->getFirstOpen());
        EXPECT_EQ(data_tests::bytesOf(stage, "SpinnerModel.plist"), spinners);
        EXPECT_TRUE(stage.logged("DataHandle: the preferences were lost (their file was missing or empty); the tables "
                                 "show a game in progress, so they are kept and the guide counts as done"));
    }
}

TEST(LostStore, ANewPlayerWithoutStoreOrTablesStartsANewGameWithoutAWord) {
    testing_support::GameStage stage;
    store().close();
    std::filesystem::remove(database(stage));
    stage.clearLog();
    EXPECT_TRUE(data().mayStartNewGame());
    EXPECT_TRUE(Public_universal::getInstance()->getFirstOpen());
    for (const std::string& line : stage.logLines()) EXPECT_EQ(line.find("were lost"), std::string::npos) << line;
}

// Another program holding the write lock: a commit neither waits for it nor is lost. It waits
// in the journal, reads see it, newer commits join it in order, and it is stored once the
// lock is gone.
TEST(HeldStore, CommitsUnderAWriteLockWaitInOrderAndAreStoredWhenItGoes) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(100);
    data().getCardslotInfoFromPlist();
    const std::string slots = data_tests::bytesOf(stage, "Cardslot.plist");
    StoreLocker locker(database(stage), StoreLocker::Mode::WriteLock);
    ASSERT_TRUE(locker.locked());

    data().setAllSpinnerGold(500);
    {
        CommitScope purchase;
        data().setAllSpinnerGold(400);
        data().setCardslotInfoToPlist(2, "isSlotUnLocked", true);
    }
    data().setCurrentDiamondNum(7);
    EXPECT_TRUE(data().hasWaitingCommit());
    EXPECT_EQ(data().getAllSpinnerGold(), 400);
    EXPECT_TRUE(slotUnlocked(2));
    EXPECT_EQ(data().getCurrentDiamondNum(), 7);
    EXPECT_EQ(data_tests::bytesOf(stage, "Cardslot.plist"), slots);
    EXPECT_TRUE(data_tests::exists(stage, DataCommit::kJournal));
    stage.frames(30);
    EXPECT_TRUE(data().hasWaitingCommit());

    locker.release();
    EXPECT_TRUE(stage.framesUntil([] { return !data().hasWaitingCommit(); }));
    EXPECT_FALSE(data_tests::exists(stage, DataCommit::kJournal));
    EXPECT_EQ(store().getDoubleForKey("_spinner_all_gold"), 400);
    EXPECT_EQ(store().getIntegerForKey("_CurrentDiamondNum"), 7);
    EXPECT_TRUE(data_tests::readTable(stage, "Cardslot.plist")["Cardslot_3"].asValueMap()["isSlotUnLocked"].asBool());
    // Lifetime gold rose once, by the first rise only.
    EXPECT_EQ(data().getHistoryAllGoldNum(), 500);
}

// A waiting commit lives in its journal: a start while the lock is still held finds it, reads
// it, and stores it once the lock is gone.
TEST(HeldStore, AWaitingCommitOutlivesARestartUnderTheSameLock) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(100);
    data().getCardslotInfoFromPlist();
    {
        StoreLocker locker(database(stage), StoreLocker::Mode::WriteLock);
        ASSERT_TRUE(locker.locked());
        {
            CommitScope purchase;
            data().setAllSpinnerGold(60);
            data().setCardslotInfoToPlist(3, "isSlotUnLocked", true);
        }
        restart();
        EXPECT_TRUE(data().hasWaitingCommit());
        EXPECT_EQ(data().getAllSpinnerGold(), 60);
        EXPECT_TRUE(slotUnlocked(3));
    }
    EXPECT_TRUE(stage.framesUntil([] { return !data().hasWaitingCommit(); }));
    restart();
    EXPECT_EQ(data().getAllSpinnerGold(), 60);
    EXPECT_TRUE(slotUnlocked(3));
}

// An interrupted commit found at a start under an exclusive lock is never replaced by the
// next commit: once the store opens, both are stored, the older first.
TEST(HeldStore, AnInterruptedCommitFoundUnderALockIsStoredBeforeTheNextOne) {
    testing_support::GameStage stage;
    data().setAllSpinnerGold(1000);
    data().getCardslotInfoFromPlist();
    data().getSpinnerAllInfoFromPlist();
    const std::filesystem::path dir = stage.writableDir();
    // An upgrade killed after its journal: gold taken, spinner 10002 unlocked, neither stored.
    engine::ValueMap spinners = data_tests::readTable(stage, "SpinnerModel.plist");
    spinners["10002"].asValueMap()["SpinnerIsUnLocked"] = Value(true);
    std::ofstream(dir / ".SpinnerModel.plist.Up9Gr1") << engine::Plist::serialize(Value(spinners));
    std::ofstream(dir / ".SpinnerModel.plist.bak.Up9Gr2") << engine::Plist::serialize(Value(spinners));
    engine::ValueMap journal;
    journal["renames"].asValueVector().push_back(engine::ValueVector{Value(".SpinnerModel.plist.Up9Gr1"), Value("SpinnerModel.plist")});
    journal["renames"].asValueVector().push_back(
        engine::ValueVector{Value(".SpinnerModel.plist.bak.Up9Gr2"), Value("SpinnerModel.plist.bak")});
    journal["keys"].asValueVector().push_back(Value(engine::ValueMap{{"key", Value("_spinner_all_gold")}, {"value", Value(0.0)}}));
    std::ofstream(dir / DataCommit::kJournal) << engine::Plist::serialize(Value(journal));

    store().close();
    StoreLocker locker(database(stage), StoreLocker::Mode::Exclusive);
    ASSERT_TRUE(locker.locked());
    data().recoverStoredState();
    EXPECT_FALSE(data().isStoreAvailable());
    EXPECT_TRUE(data_tests::exists(stage, ".SpinnerModel.plist.Up9Gr1"));
    locker.release();

    // A later claim, once the store opens.
    EXPECT_TRUE(stage.framesUntil([] { return data().isStoreAvailable(); }));
    data().setCurrentDiamondNum(30);
    EXPECT_TRUE(stage.framesUntil([] { return !data().hasWaitingCommit(); }));
    restart();
    EXPECT_EQ(data().getAllSpinnerGold(), 0);
    EXPECT_EQ(data().getCurrentDiamondNum(), 30);
    EXPECT_TRUE(data().getSpinnerInfoFromPlist("10002", "SpinnerIsUnLocked").asBool());
    EXPECT_FALSE(data_tests::exists(stage, DataCommit::kJournal));
}

// The first start and the language choice write Language.plist through the commit, with its
// last good copy; a damaged one comes back from it, or else from the shipped file.
TEST(LanguageFile, ARepairKeepsTheChoiceAndTakesTheFoldersFromTheLastGoodCopyOrTheShippedFile) {
    struct Case {
        const char* name;
        const char* bytes;  // null: the file is missing
        bool withBackup;
        int expectedIndex;
    };
    constexpr int kShipped = -1;
    const Case cases[] = {
        {"missing", nullptr, false, kShipped},
        {"unreadable", "changed by hand", false, kShipped},
        {"without its list",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CurLanguage</key><integer>4</integer></dict></plist>",
         false, 4},
        {"unreadable, with a last good copy", "\x01\x02", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::GameStage stage;
        const engine::ValueMap shipped =
            engine::Director::getInstance()->getFileUtils().getValueMapFromFile("res/Language.plist");
        ASSERT_FALSE(shipped.empty());
        if (c.withBackup) {
            data().setLanguageIndex(3);
            ASSERT_TRUE(data_tests::exists(stage, "Language.plist.bak"));
        }
        if (c.bytes) {
            data_tests::writeBytes(stage, "Language.plist", c.bytes);
        } else {
            std::filesystem::remove(data_tests::pathOf(stage, "Language.plist"));
        }
        data().repairLanguageFile();
        engine::ValueMap expected = shipped;
        if (c.expectedIndex != kShipped) expected["CurLanguage"] = Value(c.expectedIndex);
        EXPECT_EQ(data_tests::readTable(stage, "Language.plist"), expected);
        EXPECT_FALSE(Public_universal::getInstance()->getRootPath().empty());
    }
}
