/*
 * Starts the Home screen from prepared player data and checks what entering, using and leaving it
 * do to that data and to the nodes on the screen. Stored values are written before startHome(),
 * because entry is when the screen reads, resets or replaces them. The guide flag picks the path:
 * an unfinished guide resets the player, while a finished one runs the daily reset and offers the
 * offline profit. That offer is recognised by a log line of the gift timer it starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>

#include "HomeProbe.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/settings/SetUpLayer.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;
using testing_support::GameStage;

DataHandle& data() { return *DataHandle::getInstance(); }

// The local day of the month of the stage's fixed clock, as the Home screen reads it.
int stageDayOfMonth() {
    // The conversion uses the time zone of the machine, so the result fits wherever the tests run;
    // a day written into the test could be off by one.
    const auto now = static_cast<std::time_t>(GameStage::kStartTime);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_mday;
}

// The offline profit starts the little gift timer, which logs the length of its first cycle.
bool loggedGiftCycle(const GameStage& stage) {
    // With a start of 0, rfind can match only at the beginning of the line. The length that
    // follows the prefix is left open.
    for (const std::string& line : stage.logLines())
        if (line.rfind("本轮宝箱时间", 0) == 0) return true;
    return false;
}

TEST(HomeEntry, AnUnfinishedGuideResetsThePlayerAndSkipsTheDailyReset) {
    GameStage stage;
    data().setAllSpinnerGold(5000);
    data().setCurrentBoxNum(4);
    data().setCurrentSpinnerId("10003");
    // Picks a day that is certainly not today. A daily reset would then change both the day and
    // the video count, so finding them unchanged proves it did not run.
    data().setLastDayOpenData(stageDayOfMonth() == 1 ? 2 : 1);
    data().setTodayWatchVideoAdTimes(2);
    const int lastDay = data().getLastDayOpenData();
    const auto spinnerTable = stage.writableDir() / "SpinnerModel.plist";
    // Reading a value first makes sure the table exists in the writable directory, so there is an
    // older copy to compare with. Its time has to be taken before the screen starts.
    data().getSpinnerInfoFromPlist("10001", "SpinnerPrefer");
    ASSERT_TRUE(std::filesystem::exists(spinnerTable));
    const auto tableTime = std::filesystem::last_write_time(spinnerTable);

    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    stage.frames(2);

    // Every stored amount is back to its default and the tables are fresh copies.
    EXPECT_EQ(data().getAllSpinnerGold(), 0);
    EXPECT_EQ(data().getCurrentBoxNum(), 0);
    EXPECT_TRUE(data().getIsPlayEffect());
    EXPECT_FALSE(data().getIsGuideFinish());
    EXPECT_TRUE(std::filesystem::exists(spinnerTable));
    // The file exists in both cases, so only a different write time tells a fresh copy from the
    // old one.
    EXPECT_NE(std::filesystem::last_write_time(spinnerTable), tableTime);
    // The reset cleared the stored spinner, so the screen starts with the first one.
    ASSERT_NE(home->mainSpinner, nullptr);
    EXPECT_EQ(home->mainSpinner->getName(), "10001");
    EXPECT_EQ(data().getCurrentSpinnerId(), "10001");
    // The daily reset belongs to the other path: the day and the video count stay.
    EXPECT_EQ(data().getLastDayOpenData(), lastDay);
    EXPECT_EQ(data().getTodayWatchVideoAdTimes(), 2);
    // The gold counter shows the reset gold.
    EXPECT_EQ(home->goldCounterSprites.size(), 2u);
    // No offline profit: the gift timer it starts never drew a cycle.
    EXPECT_FALSE(loggedGiftCycle(stage));
}

TEST(HomeEntry, AFinishedGuideOffersTheOfflineProfitOnceTheTransitionEnds) {
    GameStage stage;
    data().setIsGuideFinish(true);
    ASSERT_NE(stage.startHome(), nullptr);
    // Read straight after startHome() without further frames, so that call has already carried the
    // transition to its end.
    EXPECT_TRUE(loggedGiftCycle(stage));
}

struct DayCase {
    const char* name;
    int dayShift;  // stored day = today + shift (wrapped into 1..31)
    int expectedVideoTimes;
};

class HomeDailyReset : public ::testing::TestWithParam<DayCase> {};

TEST_P(HomeDailyReset, OnlyAnotherDayOfTheMonthClearsTheVideoCount) {
    GameStage stage;
    const int today = stageDayOfMonth();
    // Adding 31 keeps the left side of % from going negative, since the result would then be
    // negative too. For today 1 and shift -1: (0 - 1 + 31) % 31 + 1 = 31. For today 25 and shift
    // 10: 65 % 31 + 1 = 4.
    const int stored = (today - 1 + GetParam().dayShift + 31) % 31 + 1;
    data().setIsGuideFinish(true);
    data().setLastDayOpenData(stored);
    data().setTodayWatchVideoAdTimes(3);

    ASSERT_NE(stage.startHome(), nullptr);

    EXPECT_EQ(data().getLastDayOpenData(), today);
    EXPECT_EQ(data().getTodayWatchVideoAdTimes(), GetParam().expectedVideoTimes);
    EXPECT_TRUE(data().getIsGuideFinish());
}

// Shifts in both directions clear the count, so the days are compared for being different and not
// for their order.
INSTANTIATE_TEST_SUITE_P(Days, HomeDailyReset,
                         ::testing::Values(DayCase{"SameDay", 0, 3}, DayCase{"DayBefore", -1, 0},
                                           DayCase{"TenDaysOn", 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeEntry, NeverOpenedBeforeStoresTheDayAndClearsTheCount) {
    GameStage stage;
    data().setIsGuideFinish(true);
    data().setTodayWatchVideoAdTimes(3);
    ASSERT_NE(stage.startHome(), nullptr);
    // The stored day reads 0 when absent, never a day of the month.
    EXPECT_EQ(data().getLastDayOpenData(), stageDayOfMonth());
    EXPECT_EQ(data().getTodayWatchVideoAdTimes(), 0);
}

struct SpinnerCase {
    const char* stored;
    const char* shown;
};

class HomeStartSpinner : public ::testing::TestWithParam<SpinnerCase> {};

TEST_P(HomeStartSpinner, UsesTheStoredSpinnerOrTheFirstOne) {
    GameStage stage;
    data().setIsGuideFinish(true);
    data().setCurrentSpinnerId(GetParam().stored);
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->mainSpinner, nullptr);
    EXPECT_EQ(home->mainSpinner->getName(), GetParam().shown);
    // The spinner used in place of an empty id is also written back, so the data never disagrees
    // with the screen after entry.
    EXPECT_EQ(data().getCurrentSpinnerId(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Ids, HomeStartSpinner,
                         ::testing::Values(SpinnerCase{"", "10001"}, SpinnerCase{"10007", "10007"}));

TEST(HomeEntry, RunningPropsEndOnEntryWhileTheirCountsAreDrawn) {
    GameStage stage;
    data().setIsGuideFinish(true);
    data().setCurrentGoldPropTime(17);
    data().setCurrentAutoSpeedPropTime(25);
    data().setCurrentAutoSpeedPropNum(12);
    data().setCurrentGoldPropNum(3);

    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);

    // Seconds left from an earlier run are dropped and not resumed.
    EXPECT_EQ(data().getCurrentGoldPropTime(), 0);
    EXPECT_EQ(data().getCurrentAutoSpeedPropTime(), 0);
    // The sprite counts follow the digits: 12 takes two and 3 takes one.
    EXPECT_EQ(home->speedPropNumSprites.size(), 2u);
    EXPECT_EQ(home->goldPropNumSprites.size(), 1u);
    // The props are still held: ending a running prop does not take one away.
    EXPECT_EQ(data().getCurrentAutoSpeedPropNum(), 12);
    EXPECT_EQ(data().getCurrentGoldPropNum(), 3);
}

TEST(HomeEntry, PayoutEffectsSitUnderTheFiveSlots) {
    GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->cardSlots.size(), 5u);
    // Slots are 152 apart, starting at 76: the middle one is at 76 + 2 x 152 = 380.
    const float xs[] = {76, 228, 380, 532, 684};
    ASSERT_EQ(home->slotPayoutArmatures.size(), 5u);
    ASSERT_EQ(home->slotGoldPropParticles.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        engine::Armature* payout = home->slotPayoutArmatures[i];
        ASSERT_NE(payout, nullptr);
        EXPECT_EQ(payout->getParent(), home);
        EXPECT_EQ(payout->getPosition(), Vec2(xs[i], 50));
        EXPECT_EQ(payout->getLocalZOrder(), 5);
        EXPECT_EQ(payout->getTag(), 0);
        EXPECT_FALSE(payout->isVisible());
        engine::ParticleSystem* sparkle = home->slotGoldPropParticles[i];
        ASSERT_NE(sparkle, nullptr);
        EXPECT_EQ(sparkle->getParent(), home);
        EXPECT_EQ(sparkle->getPosition(), Vec2(xs[i], 50));
        EXPECT_EQ(sparkle->getLocalZOrder(), 5);
        EXPECT_FALSE(sparkle->isVisible());
    }
}

// Frames whose visible height differs: 768 x 1366 shows it all, 1536 x 2048 crops it to 1024.
class HomeLayout : public ::testing::TestWithParam<engine::Size> {};

TEST_P(HomeLayout, ButtonsBarsAndHandleStandWhereTheScreenPutsThem) {
    GameStage stage(GetParam());
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    // Buttons hang from the top of the visible area: the settings button is at y 1166 for a height
    // of 1366 and at 824 for 1024. The drawer handle is measured from the bottom and stays at 113.
    const float h = home->visibleSize.height;

    const struct {
        engine::Menu* menu;
        Vec2 at;
        int z;
    } buttons[] = {{home->settingsButton, {40, h - 200}, 5},
                   {home->speedPropButton, {698, h - 180}, 6},
                   {home->goldPropButton, {698, h - 300}, 6}};
    for (const auto& b : buttons) {
        ASSERT_NE(b.menu, nullptr);
        EXPECT_EQ(b.menu->getParent(), home);
        EXPECT_EQ(b.menu->getLocalZOrder(), b.z);
        ASSERT_FALSE(b.menu->getChildren().empty());
        // The item inside the menu carries the button's place, so the first child is checked and
        // not the menu itself.
        EXPECT_EQ(b.menu->getChildren().front()->getPosition(), b.at);
    }

    ASSERT_EQ(home->propTimeBars.size(), 2u);
    // Same order as propTimeBars: the speed prop first, then the gold prop.
    engine::Menu* barOwners[] = {home->speedPropButton, home->goldPropButton};
    for (std::size_t i = 0; i < 2; ++i) {
        engine::ProgressTimer* bar = home->propTimeBars[i];
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getParent(), barOwners[i]->getChildren().front());
        EXPECT_EQ(bar->getPosition(), Vec2(41, 41));
        EXPECT_EQ(bar->getLocalZOrder(), 2);
        EXPECT_EQ(bar->getType(), engine::ProgressTimer::Type::Bar);
        // With the midpoint at the bottom centre and a change rate of (0, 1) the bar keeps its
        // full width, and its height follows the percentage upwards.
        EXPECT_EQ(bar->getMidpoint(), Vec2(0.5f, 0));
        EXPECT_EQ(bar->getBarChangeRate(), Vec2(0, 1));
        EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
    }

    ASSERT_NE(home->drawerHandle, nullptr);
    EXPECT_EQ(home->drawerHandle->getPosition(), Vec2(384, 113));
    EXPECT_EQ(home->drawerHandle->getLocalZOrder(), 3);
    EXPECT_EQ(home->drawerHandle->getName(), "up");

    ASSERT_EQ(home->circleTotals.size(), 2u);
    // The tick that HomeLeaving expects to be gone once the scene has been replaced.
    EXPECT_TRUE(home->isScheduled("adjustCircleNumUpdate"));
}

INSTANTIATE_TEST_SUITE_P(Frames, HomeLayout, ::testing::Values(engine::Size(768, 1366), engine::Size(1536, 2048)),
                         [](const auto& info) {
                             // The casts drop the decimals. std::to_string on a float gives
                             // "768.000000", and a dot is not allowed in a test name.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST(HomeEntry, TheTurnTotalsComeFromTheStoredCounter) {
    GameStage stage;
    data().setIsGuideFinish(true);
    data().setAllCircleNum(12.5);
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->circleTotals.size(), 2u);
    EXPECT_DOUBLE_EQ(home->circleTotals[0], 12.5);
    // 12.5 x 360 = 4500, so the half turn survives the start.
    EXPECT_DOUBLE_EQ(home->circleTotals[1], 4500);
}

TEST(HomeEntry, TheSpeedPropPictureTremblesHiddenAroundTheCentre) {
    GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    engine::Sprite* effect = home->speedPropEffect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getLocalZOrder(), 0);
    const Vec2 centre(384, home->visibleSize.height / 2);
    bool moved = false;
    for (int i = 0; i < 30; ++i) {
        stage.frames(1);
        EXPECT_FALSE(effect->isVisible());
        const Vec2 offset = effect->getPosition() - centre;
        EXPECT_LE(std::abs(offset.x), 5);
        EXPECT_LE(std::abs(offset.y), 5);
        // Going to int and back changes a value with a fraction, so this holds only for whole
        // steps in x.
        EXPECT_EQ(offset.x, static_cast<float>(static_cast<int>(offset.x)));
        // One frame may happen to have no offset at all, so movement is asked for only once within
        // the 30 frames.
        moved = moved || offset != Vec2(0, 0);
    }
    EXPECT_TRUE(moved);
}

TEST(HomeEntry, TheSettingsButtonOpensTheSettingsScreenOverEverything) {
    GameStage stage;
    DataHandle::getInstance()->setIsGuideFinish(true);
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    // The place where HomeLayout finds the settings button.
    stage.tap(Vec2(40, home->visibleSize.height - 200));
    stage.frames(1);
    const auto screens = homescreen::childrenOf<SetUpLayer>(home);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0]->getLocalZOrder(), 35);
    EXPECT_EQ(screens[0]->getPosition(), Vec2(0, 0));
    // The settings screen swallows touches, so the function menu below it cannot be used.
    stage.tap(Vec2(230.4f, home->visibleSize.height - 46));
    // Still pointing at Home itself means that the second tap did not switch to another function
    // layer.
    EXPECT_EQ(home->currentFunctionLayer, home);
}

TEST(HomeLeaving, StopsTheTickAndForgetsItsEventsWhenTheSceneIsReplaced) {
    GameStage stage;
    data().setIsGuideFinish(true);
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    stage.frames(1);
    // Holds a reference of its own, so Home outlives its scene. Without it the checks below could
    // read a destroyed object.
    engine::RefPtr<Home> keep(home);
    data().setCurrentBoxNum(1);

    // The switch takes place while the following frames run, so nothing can be checked before
    // them.
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    stage.frames(2);

    EXPECT_TRUE(stage.logged("退出游戏"));
    EXPECT_FALSE(home->isScheduled("adjustCircleNumUpdate"));
    auto& events = engine::Director::getInstance()->getEventDispatcher();
    events.dispatchCustomEvent("_GADRewardBasedVideoAd_PopWindow_Callback");
    events.dispatchCustomEvent("_SPINNER_LITTLEGIFTBOX");
    // Both events were sent after the screen had left. The box count still at 1 and the missing
    // gift button show that Home no longer acts on them, although the object is still alive.
    EXPECT_EQ(data().getCurrentBoxNum(), 1);
    EXPECT_EQ(home->giftBoxButton, nullptr);
}

}  // namespace
