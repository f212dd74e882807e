/*
 * Opens prize boxes over and over on the box screen and checks after each one that the counts
 * moved by what the opening layer recorded. A round refills the boxes if none are left, takes the
 * counts and a store snapshot, adds the layer, compares, then gives the box back or taps OK. Both
 * random generators start from one seed, so a run can be repeated. The loop ends at the first
 * failed round, whose index the trace prints.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "game/homescreen/HomeProbe.h"
#include "home/Home.h"
#include "screens/boxes/OpenBoxLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "support/GameStage.h"
#include "support/StoreSnapshot.h"

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

// A difference in an entry not listed here fails a round whose box was given back.
const std::set<std::string> kMayChange = {"pref:_TodayWatchVideoAdTimes", "pref:_ServerTime", "file:Time.plist"};

// Unset and empty both give the fallback; text that does not start with a number reads as 0.
int envInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Two of these, taken before and after an opening, give by subtraction what it paid.
struct Held {
    std::int64_t gold, lifetimeGold, lifetimeDiamonds, lifetimeBoxes;
    int boxes, diamonds, goldProps, speedProps, unlocked;
    static Held now() {
        // The values are matched by position, so they must keep the order in which the members are
        // declared.
        return {
            data().getAllSpinnerGold(),     data().getHistoryAllGoldNum(),       data().getHistoryAllDiamondNum(),
            data().getHistoryAllBoxNum(),   data().getCurrentBoxNum(),           data().getCurrentDiamondNum(),
            data().getCurrentGoldPropNum(), data().getCurrentAutoSpeedPropNum(), data().getCurrentUnLockSpinnerNum()};
    }
};

void expectNothingNegative(const Held& h) {
    EXPECT_GE(h.gold, 0);
    EXPECT_GE(h.lifetimeGold, 0);
    EXPECT_GE(h.lifetimeDiamonds, 0);
    EXPECT_GE(h.lifetimeBoxes, 0);
    EXPECT_GE(h.boxes, 0);
    EXPECT_GE(h.diamonds, 0);
    EXPECT_GE(h.goldProps, 0);
    EXPECT_GE(h.speedProps, 0);
}

// Seeded openings on the box screen, each either kept with OK or given back through the
// reopen video; a given-back box must leave the whole store as it was, apart from the day's
// video count. WHIRLIGO_SOAK_OPENINGS and WHIRLIGO_SOAK_SEED change the run.
TEST(BoxOpeningSoak, SeededOpeningsWithRandomReopensKeepTheStoreSound) {
    const int openings = envInt("WHIRLIGO_SOAK_OPENINGS", 10000);
    const int seed = envInt("WHIRLIGO_SOAK_SEED", 1);
    testing_support::GameStage stage;
    std::filesystem::copy_file(std::filesystem::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist",
                               stage.writableDir() / "Language.plist");
    data().setIsGuideFinish(true);
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    home->jumpToFunctionInterface(2);
    stage.frames(1);
    const auto screens = homescreen::childrenOf<kaixiangLayer>(home);
    ASSERT_EQ(screens.size(), 1u);
    kaixiangLayer* screen = screens.front();
    // Measured from the middle of the visible height: a height of 1280 puts the tap at y = 200.
    const engine::Vec2 ok(384, home->visibleSize.height / 2 - 440);

    engine::Director::getInstance()->random().seed(static_cast<std::uint64_t>(seed));
    // Kept apart from the director's generator, so that the test's own draws do not shift that
    // one's sequence.
    std::mt19937 choices(static_cast<std::uint32_t>(seed));
    int reopened = 0, kept = 0;
    for (int i = 0; i < openings && !HasFailure(); ++i) {
        SCOPED_TRACE(i);
        // Refills with 1 to 5 boxes, so that an opening always has one to take.
        if (data().getCurrentBoxNum() == 0) {
            data().setCurrentBoxNum(1 + static_cast<int>(choices() % 5));
            screen->refreshLayer();
        }
        // Reset before the snapshot, so that one reopen must read exactly 1 below.
        data().setTodayWatchVideoAdTimes(0);
        const bool reopen = choices() % 3 == 0;
        // The prizes are expected in the counts as soon as the layer is added, with no frame run,
        // so both records of the old state come first.
        const Held before = Held::now();
        const std::map<std::string, std::string> stored = testing_support::storeSnapshot(stage.writableDir());

        screen->addChild(OpenBoxLayer::create(), 10);
        const auto opened = homescreen::childrenOf<OpenBoxLayer>(screen);
        ASSERT_EQ(opened.size(), 1u);
        const std::vector<int> record = opened.front()->prizeRecord;
        const Held paid = Held::now();
        expectNothingNegative(paid);
        // Entries 0 to 3 are amounts; from entry 4 on come the spinners, where a 0 in entry 4
        // stands for none.
        ASSERT_GE(record.size(), 5u);
        EXPECT_EQ(paid.boxes, before.boxes - 1);
        EXPECT_EQ(paid.gold - before.gold, record[0]);
        EXPECT_EQ(paid.goldProps - before.goldProps, record[1]);
        EXPECT_EQ(paid.speedProps - before.speedProps, record[2]);
        EXPECT_EQ(paid.diamonds - before.diamonds, record[3]);
        // Five entries with a 0 last give 5 - 4 - 1 = 0 new spinners; six with entry 4 not 0 give
        // 2.
        EXPECT_EQ(paid.unlocked - before.unlocked, static_cast<int>(record.size()) - 4 - (record[4] == 0 ? 1 : 0));
        if (reopen) {
            // No frame between: the Home screen's own offers (card slots for gold held) would
            // otherwise react to the prizes before they are given back.
            sendNotifiByAndroid();
            ++reopened;
            const std::map<std::string, std::string> after = testing_support::storeSnapshot(stage.writableDir());
            EXPECT_EQ(after.at("pref:_TodayWatchVideoAdTimes"), "integer 1");
            // Besides the video, only the Home screen's own clocks may have moved meanwhile.
            EXPECT_EQ(testing_support::storeDifferences(stored, after, kMayChange), "");
        } else {
            // Waits 0 to 3 frames, so that the tap meets the layer at different ages.
            stage.frames(static_cast<int>(choices() % 4));
            stage.tap(ok);
            ++kept;
        }
        // On either path the layer must be gone after this one frame.
        stage.frames(1);
        EXPECT_TRUE(homescreen::childrenOf<OpenBoxLayer>(screen).empty());
        expectNothingNegative(Held::now());
    }
    std::printf("%d openings: %d kept, %d reopened; %d spinners unlocked, gold %lld\n", reopened + kept, kept, reopened,
                data().getCurrentUnLockSpinnerNum(), static_cast<long long>(data().getAllSpinnerGold()));
}

}  // namespace
