/*
 * Drives the Home screen frame by frame and checks what turning spinners earn and trigger: gold,
 * turn counts, slot offers, props, effects, sounds and flying coins. IncomeStage writes the guide
 * flag and the slotted spinners to DataHandle and then starts the screen; tests set the main
 * spinner's angle or just let time pass, and Home reacts in its per-frame update. Results are read
 * from the DataHandle singleton and from Home's own fields. Some totals live in both places, so a
 * test that starts from a given turn count sets both. Timings assume 60 frames a second, so 10
 * degrees a frame are 600 a second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/actions/Speed.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameStage.h"

namespace {

DataHandle* data() { return DataHandle::getInstance(); }

// Makes the slot owned and occupied in the stored data. Home does not hear of it from here: the
// caller does this before the screen starts.
void putInSlot(int position, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(position, "isSlotUnLocked", engine::Value(true));
    data()->setCardslotInfoToPlist(position, "isSlotEmpty", engine::Value(false));
    data()->setCardslotInfoToPlist(position, "currentSlotSpinnerId", engine::Value(spinnerId));
}

/// A Home screen past the guide, with the given spinners in the first slots ("" leaves a slot empty).
struct IncomeStage {
    // The hook runs first, then the slots are filled, and Home starts last so that it reads the
    // finished data. The index in the list is the slot number, so {"", "", "10002"} fills slot 2;
    // an empty entry is skipped and leaves that slot's stored values as they were.
    explicit IncomeStage(const std::vector<std::string>& slotted = {}, const std::function<void()>& before = {}) {
        data()->setIsGuideFinish(true);
        if (before) before();
        for (std::size_t i = 0; i < slotted.size(); ++i) {
            if (!slotted[i].empty()) putInSlot(static_cast<int>(i), slotted[i]);
        }
        home = stage.startHome();
    }

    /// Sets the main spinner's rotation frame by frame, from `from` to `to` in steps of `step`.
    void turnMain(double from, double to, double step) {
        // Adding 0.5 rounds the quotient to the nearest whole step, so a result just under a whole
        // number does not lose the last sample. Both ends are included: 0 to 740 by 10 gives 75
        // frames. For a falling angle the step must be negative too, as in -380 / -10 = 38.
        const int count = static_cast<int>((to - from) / step + 0.5);
        for (int i = 0; i <= count; ++i) {
            // Each angle is computed from the start, not added to the previous one, so rounding
            // errors do not build up.
            home->mainSpinner->setRotation(static_cast<float>(from + step * i));
            stage.frames(1);
        }
    }

    testing_support::GameStage stage;
    Home* home = nullptr;
};

// Casting the address gives null for any other backend, where casting the reference would throw.
engine::RecordingAudioBackend* recorder() {
    return dynamic_cast<engine::RecordingAudioBackend*>(&engine::Director::getInstance()->getAudioEngine().getBackend());
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length is compared first because the unsigned subtraction would wrap around for a text
    // shorter than its tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct MainPayCase {
    bool goldProp;
    std::int64_t gold;
};

class MainSpinnerPay : public ::testing::TestWithParam<MainPayCase> {};

TEST_P(MainSpinnerPay, TwoSteadyTurnsPayTwiceTheBuffAndCountTwoTurns) {
    IncomeStage s;
    ASSERT_NE(s.home, nullptr);
    s.home->setNewMainSpinner("10004");  // "SpinnerBuff" 5
    // Setting the time directly needs no prop in stock, and 100 s comfortably outlast the 75
    // frames of turning.
    if (GetParam().goldProp) data()->setCurrentGoldPropTime(100);
    const std::size_t spritesBefore = s.home->goldCounterSprites.size();
    // The first three samples only fill the history: counting starts after 20 degrees.
    s.turnMain(0, 20 + 720, 10);
    // Two turns at a buff of 5 give 10, and the gold prop doubles that to 20.
    EXPECT_EQ(data()->getAllSpinnerGold(), GetParam().gold);
    EXPECT_EQ(data()->getHistoryAllGoldNum(), GetParam().gold);
    EXPECT_DOUBLE_EQ(data()->getAllCircleNum(), 2);
    // Elements 1 and 2 hold the latest angles, as the reversal test shows. Element 0 is back at 0
    // after exactly 720 counted degrees, although the last angles were 730 and 740.
    EXPECT_NEAR(s.home->mainRotationHistory[0], 0, 1e-9);
    // The counter was redrawn: 0 has one digit, the new total two.
    EXPECT_EQ(s.home->goldCounterSprites.size(), spritesBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Props, MainSpinnerPay, ::testing::Values(MainPayCase{false, 10}, MainPayCase{true, 20}),
                         [](const auto& info) { return std::string(info.param.goldProp ? "GoldProp" : "NoProp"); });

// The spinner the screen starts with pays 1 per turn, and the direction makes no difference. As in
// the clockwise case, the first 20 degrees are not counted.
TEST(HomeIncome, AnticlockwiseTurnsPayToo) {
    IncomeStage s;
    s.turnMain(0, -(20 + 360), -10);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1);
    EXPECT_DOUBLE_EQ(data()->getAllCircleNum(), 1);
}

TEST(HomeIncome, TheFrameOfAReversalIsNotCounted) {
    IncomeStage s;
    s.turnMain(0, 200, 10);
    // Element 1 is the running total in degrees: 200 turned, less the 20 that fill the history.
    EXPECT_DOUBLE_EQ(s.home->circleTotals[1], 180);
    s.home->mainSpinner->setRotation(190);
    s.stage.frames(1);
    EXPECT_DOUBLE_EQ(s.home->circleTotals[1], 180);
    // The second step in the new direction counts again, and as a positive amount: 180 + 10 = 190.
    s.home->mainSpinner->setRotation(180);
    s.stage.frames(1);
    EXPECT_DOUBLE_EQ(s.home->circleTotals[1], 190);
    // A frame without movement changes nothing either.
    s.stage.frames(5);
    EXPECT_DOUBLE_EQ(s.home->circleTotals[1], 190);
    ASSERT_EQ(s.home->mainRotationHistory.size(), 3u);
    // The five idle frames were not recorded; otherwise both entries would now be 180.
    EXPECT_DOUBLE_EQ(s.home->mainRotationHistory[1], 190);
    EXPECT_DOUBLE_EQ(s.home->mainRotationHistory[2], 180);
}

TEST(HomeIncome, FastTurningShowsTheSpinnerEffectsAndStoppingHidesThem) {
    IncomeStage s;
    s.home->setNewMainSpinner("10047");
    ASSERT_EQ(s.home->speedEffectParticles.size(), 1u);
    engine::ParticleSystem* effect = s.home->speedEffectParticles[0];
    s.turnMain(0, 100, 10);  // 600 degrees a second
    EXPECT_FALSE(effect->isVisible());
    // Starts one 20-degree step past the last angle, so there is no jump between the two speeds.
    // The effect's threshold lies somewhere between 600 and 1200 degrees a second.
    s.turnMain(120, 300, 20);  // 1200 degrees a second
    EXPECT_TRUE(effect->isVisible());
    // A single frame without movement is enough to hide the effect.
    s.stage.frames(1);
    EXPECT_FALSE(effect->isVisible());
}

// Slot spinners turn 720 degrees a second: 7200 degrees take 10 s, or 5 s under the speed prop.
struct SlotPayCase {
    const char* name;
    bool speedProp;
    bool goldProp;
    int payouts;
    std::int64_t gold;
};

class SlotSpinnerPay : public ::testing::TestWithParam<SlotPayCase> {};

TEST_P(SlotSpinnerPay, PaysATenthOfTheBuffPerTwentyTurns) {
    const SlotPayCase& c = GetParam();
    IncomeStage s({"10020", "10006"});  // buffs 160 and 3: 16 and at least 1 per payout
    // Home lists all five slots, although just two hold a spinner here.
    ASSERT_EQ(s.home->cardSlots.size(), 5u);
    // The use functions need a prop in stock, so one of each is granted first.
    data()->setCurrentAutoSpeedPropNum(1);
    data()->setCurrentGoldPropNum(1);
    if (c.speedProp) s.home->useSpeedProp();
    if (c.goldProp) s.home->useGoldProp();
    // 21 s at 720 degrees a second are 15120 degrees, two payouts of 7200 with the third not yet
    // due. At double speed they are 30240, four payouts. A prop runs for 30 s, so it covers the
    // whole time.
    s.stage.seconds(21);
    EXPECT_EQ(data()->getAllSpinnerGold(), c.gold) << c.name;
    // Recomputes the table's figure from its parts. The buff of 160 gives 16; the buff of 3 would
    // give 0.3 and is raised to 1. Two payouts of 17 make 34, doubled by the gold prop to 68.
    EXPECT_EQ(data()->getAllSpinnerGold(), c.payouts * (16 + 1) * (c.goldProp ? 2 : 1)) << c.name;
    // The payout armature only plays without the gold prop.
    ASSERT_FALSE(s.home->slotPayoutArmatures.empty());
    ASSERT_NE(s.home->slotPayoutArmatures[0], nullptr);
    EXPECT_EQ(s.home->slotPayoutArmatures[0]->isVisible(), !c.goldProp) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Props, SlotSpinnerPay,
                         ::testing::Values(SlotPayCase{"NoProp", false, false, 2, 34},
                                           SlotPayCase{"SpeedProp", true, false, 4, 68},
                                           SlotPayCase{"GoldProp", false, true, 2, 68},
                                           SlotPayCase{"BothProps", true, true, 4, 136}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeIncome, SlotPayoutsWaitForMoreThanTwentyTurns) {
    IncomeStage s({"10020"});
    // 9.9 s are about 7128 degrees, just short of a payout; the next 0.2 s bring it to about 7272.
    s.stage.seconds(9.9f);
    EXPECT_EQ(data()->getAllSpinnerGold(), 0);
    s.stage.seconds(0.2f);
    EXPECT_EQ(data()->getAllSpinnerGold(), 16);
    // Element 5 holds the degrees counted for slot 0. A payout takes 7200 off and keeps the rest,
    // so no turning is lost between payouts.
    EXPECT_LT(s.home->slotRotationSamples[5], 7200);
}

// After days of endless turning a float angle would round each frame's 12 degrees to 16 (about
// 54 hours, 1.4e8 degrees) or to nothing (about 104 hours, 2.7e8 degrees).
TEST(HomeIncome, SlotSpinnersKeepTheirPaceAfterDaysOfTurning) {
    for (const float start : {0.0f, 1.4e8f, 2.7e8f}) {
        SCOPED_TRACE(start);
        IncomeStage s({"10020"});
        engine::Node* spinner = s.home->cardSlots[0].spinnerNode;
        ASSERT_NE(spinner, nullptr);
        s.stage.frames(1);
        spinner->setRotation(start);
        // The last sample is moved along with the angle; otherwise the jump to the start value
        // would itself be counted as millions of degrees. Clearing element 5 makes the later
        // payout count exact.
        s.home->slotRotationSamples[0] = static_cast<double>(start);
        s.home->slotRotationSamples[5] = 0;
        const std::int64_t goldBefore = data()->getAllSpinnerGold();
        // Gives Home time to fold the huge angle into a single turn before it is measured. The
        // starts are 0, 320 and 0 degrees modulo 360, so two frames later they stand at 24, 344
        // and 24, and the next 12 degrees do not cross 360.
        s.stage.frames(2);
        const float from = spinner->getRotation();
        s.stage.frames(1);
        EXPECT_NEAR(spinner->getRotation() - from, 12, 1e-3);
        EXPECT_LT(spinner->getRotation(), 360);
        // 3602 frames of 12 degrees counted: six payouts of 16, and 24 degrees carried over.
        s.stage.seconds(60);
        // 3602 * 12 = 43224 = 6 * 7200 + 24.
        EXPECT_EQ(data()->getAllSpinnerGold() - goldBefore, 6 * 16);
        EXPECT_NEAR(s.home->slotRotationSamples[5], 2 * 12, 1e-3);
    }
}

TEST(HomeIncome, TheTurnCounterGoesOnPastFiveMillionTurnsAndSaturatesWhenStored) {
    struct Case {
        double turns;
        double stored;
    };
    constexpr double kIntMax = 2147483647.0;
    // The first case is about degrees: 5965232 turns are 2147483520 degrees, and two more turns
    // pass the 32-bit maximum of 2147483647. The second is about the turns themselves: the stored
    // count stops at that maximum.
    const Case cases[] = {{5965232, 5965234}, {kIntMax - 1, kIntMax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        IncomeStage s;
        data()->setAllCircleNum(c.turns);
        // Home keeps its own pair of turns and degrees, which has to agree with the stored count
        // set just above.
        s.home->circleTotals = {c.turns, c.turns * 360};
        s.turnMain(0, 20 + 720, 10);
        EXPECT_DOUBLE_EQ(data()->getAllCircleNum(), c.stored);
        // Home's own total is not capped: in the second case it goes one past the stored limit.
        EXPECT_DOUBLE_EQ(s.home->circleTotals[0], c.turns + 2);
    }
}

// Stored gold can reach the 64-bit limit (a double of 2^63 or more reads as its maximum);
// income then stays at the limit instead of overflowing.
TEST(HomeIncome, IncomeAtTheGoldLimitSaturates) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        double stored;
        bool saturates;
    };
    // 9.2e18 still has room for 16000 more. The next is the largest double below 2^63, which is
    // 2^63 - 1024, so 16000 would pass the limit. 1e19 is beyond it from the start and reads as
    // the maximum.
    const Case cases[] = {{9.2e18, false}, {std::nextafter(9223372036854775808.0, 0.0), true}, {1e19, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        IncomeStage s;
        s.home->setNewMainSpinner("10020");  // "SpinnerBuff" 160
        data()->setAllSpinnerGold(c.stored);
        // Three samples fill the history without paying, so the jump that follows is the first
        // movement to count.
        s.turnMain(0, 20, 10);
        // A hundred turns in one frame: 16000 gold at once.
        s.home->mainSpinner->setRotation(20 + 36000);
        s.stage.frames(1);
        const std::int64_t gold = data()->getAllSpinnerGold();
        if (c.saturates) {
            EXPECT_EQ(gold, kMax);
        } else {
            // Doubles of this size are 1024 apart, so an exact match cannot be expected; the
            // tolerance is two such steps.
            EXPECT_NEAR(static_cast<double>(gold), c.stored + 16000, 2048);
        }
        // Further turning keeps it there.
        s.turnMain(36020, 36020 + 720, 10);
        // Not an equality, because the case below the limit may still grow. At the maximum, a
        // value that is not smaller can only be the same.
        EXPECT_GE(data()->getAllSpinnerGold(), gold);
    }
}

struct SuitCase {
    const char* name;
    std::vector<std::string> slotted;
    int bonus;
};

class SuitBonus : public ::testing::TestWithParam<SuitCase> {};

TEST_P(SuitBonus, FollowsTheRemaindersOfTheSlottedSpinners) {
    const SuitCase& c = GetParam();
    IncomeStage s(c.slotted);
    // The bonus is worked out during the frame update, so one frame has to pass before it is read.
    s.stage.frames(1);
    EXPECT_EQ(s.home->slotSuitBonus, c.bonus) << c.name;
}

// The remainder is that of the id less 10001, divided by 5: 10004 gives 3 and 10005 gives 4. Five
// spinners sharing remainder 4 give 4, while remainders 0 and 3 give 2. An empty slot, a mixed set
// or an id above 10040 leaves the factor at 1; 10041 fails on that last rule although its
// remainder is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuitBonus,
    ::testing::Values(SuitCase{"remainder_0", {"10001", "10006", "10011", "10016", "10021"}, 2},
                      SuitCase{"remainder_3", {"10004", "10009", "10014", "10019", "10039"}, 2},
                      SuitCase{"remainder_4", {"10005", "10010", "10015", "10020", "10025"}, 4},
                      SuitCase{"one_empty_slot", {"10001", "10006", "10011", "10016", ""}, 1},
                      SuitCase{"one_above_10040", {"10001", "10006", "10011", "10016", "10041"}, 1},
                      SuitCase{"mixed_remainders", {"10001", "10006", "10011", "10016", "10022"}, 1},
                      SuitCase{"no_spinners", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HomeIncome, SuitBonusMultipliesSlotPayoutsAndFallsBackWhenASpinnerLeaves) {
    IncomeStage s({"10005", "10010", "10015", "10020", "10025"});  // buffs 8, 24, 64, 160, 400
    s.stage.seconds(10.1f);
    EXPECT_EQ(s.home->slotSuitBonus, 4);
    // A tenth of each buff with the fraction dropped, but at least 1: 0.8 becomes 1, 2.4 becomes 2
    // and 6.4 becomes 6. The sum of 65 times 4 makes 260, paid once because 10.1 s hold a single
    // payout.
    EXPECT_EQ(data()->getAllSpinnerGold(), (1 + 2 + 6 + 16 + 40) * 4);

    data()->setCardslotInfoToPlist(4, "isSlotEmpty", engine::Value(true));
    data()->setCardslotInfoToPlist(4, "currentSlotSpinnerId", engine::Value(std::string()));
    // Brings Home's slots in line with the changed store; the frame after it then recomputes the
    // bonus from four spinners.
    s.home->addOrRefreshSlots();
    s.stage.frames(1);
    EXPECT_EQ(s.home->slotSuitBonus, 1);
}

// True when all three places agree: the stored flag, Home's copy of it and the picture on the
// cell. An offer that was saved but not drawn therefore counts as missing.
bool offered(Home* home, int position) {
    const std::vector<CardslotDataHandle> stored = data()->getCardslotInfoFromPlist();
    return stored.at(position).isCanUnLocked && home->cardSlots.at(position).isCanUnLocked &&
           dynamic_cast<engine::Sprite*>(home->cardSlots.at(position).cellNode)->getFileName() ==
               "res/mainInterFace/jiesuo02_03.png";
}

TEST(HomeIncome, SlotOneIsOfferedAtTheHundredAndFirstTurn) {
    IncomeStage s;
    data()->setAllCircleNum(100);
    // 100 turns are 36000 degrees; both totals must match the stored count.
    s.home->circleTotals = {100, 36000};
    // Counts 350 degrees, 10 short of a turn. The three further samples add 30, which completes
    // turn 101 with 20 degrees to spare.
    s.turnMain(0, 20 + 350, 10);
    EXPECT_FALSE(offered(s.home, 1));
    s.turnMain(380, 400, 10);
    EXPECT_TRUE(offered(s.home, 1));
    EXPECT_DOUBLE_EQ(data()->getAllCircleNum(), 101);
    EXPECT_FALSE(offered(s.home, 2));
}

TEST(HomeIncome, GoldOffersSlotsTwoAndFour) {
    IncomeStage s;
    data()->setAllSpinnerGold(9999);
    // Lets frames pass at one coin below the threshold, so a check that came too early would show
    // up here.
    s.stage.frames(2);
    EXPECT_FALSE(offered(s.home, 2));
    data()->setAllSpinnerGold(10000);
    s.stage.frames(1);
    EXPECT_TRUE(offered(s.home, 2));
    data()->setAllSpinnerGold(999998);
    s.stage.frames(2);
    EXPECT_FALSE(offered(s.home, 4));
    data()->setAllSpinnerGold(999999);
    s.stage.frames(1);
    EXPECT_TRUE(offered(s.home, 4));
    // Gold alone does not offer these two: slot 1 depends on turns and slot 3 on the number of
    // owned spinners.
    EXPECT_FALSE(offered(s.home, 1));
    EXPECT_FALSE(offered(s.home, 3));
}

TEST(HomeIncome, FourOwnedSpinnersOfferSlotThreeAtTheNextFiveSecondCheck) {
    IncomeStage s;
    s.stage.seconds(1);
    // One spinner is owned from the start, so these three make four.
    for (const char* id : {"10002", "10003", "10004"}) data()->setSpinnerInfoToPlist(id, "SpinnerIsUnLocked", engine::Value(true));
    ASSERT_EQ(data()->getCurrentUnLockSpinnerNum(), 4);
    // 1 + 3.8 = 4.8 s is still before the check at 5 s; the next 0.4 s pass it. Owning the fourth
    // spinner does not trigger the offer by itself.
    s.stage.seconds(3.8f);
    EXPECT_FALSE(offered(s.home, 3));
    s.stage.seconds(0.4f);
    EXPECT_TRUE(offered(s.home, 3));
}

TEST(HomeIncome, AnUnlockedSlotIsNeverOfferedAgain) {
    IncomeStage s({"", "", "10002"});
    // Twice the 10000 at which slot 2 would be offered, so only its being unlocked already can
    // hold the offer back.
    data()->setAllSpinnerGold(20000);
    s.stage.frames(3);
    const std::vector<CardslotDataHandle> stored = data()->getCardslotInfoFromPlist();
    EXPECT_TRUE(stored[2].isSlotUnLocked);
    EXPECT_FALSE(stored[2].isCanUnLocked);
}

TEST(HomeIncome, PropButtonsNeedAPropAndStartThirtySeconds) {
    IncomeStage s;
    // With no prop in stock the press must do nothing, so the time stays at 0.
    s.home->useSpeedProp();
    EXPECT_EQ(data()->getCurrentAutoSpeedPropTime(), 0);
    data()->setCurrentAutoSpeedPropNum(2);
    data()->setCurrentGoldPropNum(1);
    // A remainder from an earlier prop: the press sets the time to 30 and does not add up to 37.
    data()->setCurrentGoldPropTime(7);
    s.home->useSpeedProp();
    s.home->useGoldProp();
    EXPECT_EQ(data()->getCurrentAutoSpeedPropTime(), 30);
    EXPECT_EQ(data()->getCurrentGoldPropTime(), 30);
    EXPECT_EQ(data()->getCurrentAutoSpeedPropNum(), 1);
    EXPECT_EQ(data()->getCurrentGoldPropNum(), 0);
    ASSERT_EQ(s.home->propTimeBars.size(), 2u);
    EXPECT_FLOAT_EQ(s.home->propTimeBars[0]->getPercentage(), 100);
    s.stage.seconds(15);
    // 15 of the 30 s are left. The tolerance of 0.5 percent is 0.15 s, or nine frames.
    EXPECT_NEAR(s.home->propTimeBars[0]->getPercentage(), 50, 0.5);
    EXPECT_NEAR(s.home->propTimeBars[1]->getPercentage(), 50, 0.5);
}

TEST(HomeIncome, PropEffectsRunWhileTheTimeLastsAndEndAtZero) {
    IncomeStage s({"10020"});
    data()->setCurrentAutoSpeedPropTime(2);
    data()->setCurrentGoldPropTime(2);
    // A reference into Home's slot list, usable here because nothing in this test rebuilds the
    // slots.
    const CardslotDataHandle& slot = s.home->cardSlots[0];
    // The spinner's turning runs inside a Speed action, found by its tag, and the prop changes
    // that action's factor between 1 and 2.
    auto* speed = dynamic_cast<engine::Speed*>(slot.spinnerNode->getActionByTag(1000));
    ASSERT_NE(speed, nullptr);
    engine::Node* highlight = slot.cellNode->getChildren().front();

    // Slightly more than a second, so the one-second countdown has ticked once and the time goes
    // from 2 to 1.
    s.stage.seconds(1.05f);
    EXPECT_EQ(data()->getCurrentAutoSpeedPropTime(), 1);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 2);
    EXPECT_TRUE(highlight->isVisible());
    EXPECT_TRUE(s.home->speedPropEffect->isVisible());
    ASSERT_GE(s.home->slotGoldPropParticles.size(), 2u);
    ASSERT_NE(s.home->slotGoldPropParticles[0], nullptr);
    ASSERT_NE(s.home->slotGoldPropParticles[1], nullptr);
    EXPECT_TRUE(s.home->slotGoldPropParticles[0]->isVisible());
    // Slot 1 is empty, so its particles stay hidden although the prop is running.
    EXPECT_FALSE(s.home->slotGoldPropParticles[1]->isVisible());

    s.stage.seconds(1);
    EXPECT_EQ(data()->getCurrentAutoSpeedPropTime(), 0);
    EXPECT_EQ(data()->getCurrentGoldPropTime(), 0);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 1);
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_FALSE(s.home->speedPropEffect->isVisible());
    EXPECT_FALSE(s.home->slotGoldPropParticles[0]->isVisible());
    s.stage.seconds(1);
    // One more second checks that the countdown stops at 0 and does not go negative.
    EXPECT_EQ(data()->getCurrentGoldPropTime(), 0);
}

TEST(HomeIncome, TheSpeedPictureDoesNotOutliveItsLastSlottedSpinner) {
    IncomeStage s({"10020"});
    // About 18 s are still left at the end, so the picture can disappear only because the slot was
    // emptied, not because the prop ran out.
    data()->setCurrentAutoSpeedPropTime(20);
    s.stage.seconds(1.05f);
    ASSERT_TRUE(s.home->speedPropEffect->isVisible());
    data()->setCardslotInfoToPlist(0, "isSlotEmpty", engine::Value(true));
    s.home->addOrRefreshSlots();
    s.stage.seconds(1);
    EXPECT_FALSE(s.home->speedPropEffect->isVisible());
}

TEST(HomeIncome, OneTickSoundPerTurnAndTheThirtyFirstStopsTheOldest) {
    IncomeStage s;
    engine::RecordingAudioBackend* audio = recorder();
    ASSERT_NE(audio, nullptr);
    // Sounds played while the screen was starting are left out of the count.
    const std::size_t before = audio->playCount();
    for (int turn = 0; turn < 31; ++turn) {
        // Four samples a turn, yet 31 turns must give 31 sounds, so a sound belongs to a turn and
        // not to a frame.
        for (double angle : {90.0, 170.0, 270.0, 359.5}) {
            s.home->mainSpinner->setRotation(static_cast<float>(turn * 360 + angle));
            s.stage.frames(1);
        }
    }
    ASSERT_EQ(audio->playCount() - before, 31u);
    const auto& first = *audio->playAt(before);
    EXPECT_TRUE(endsWith(first.path, "res/mp3/tuoluo10001.mp3")) << first.path;
    EXPECT_FALSE(first.loop);
    EXPECT_FLOAT_EQ(first.pitch, 1);
    EXPECT_FLOAT_EQ(first.pan, 0);
    EXPECT_FLOAT_EQ(first.gain, 1);
    EXPECT_TRUE(s.stage.logged("陀螺音效res/mp3/tuoluo10001.mp3"));
    // Thirty sound ids are kept. The 31st sound stops the first and drops its id, which leaves the
    // sounds numbered 1 to 30 after the starting count.
    ASSERT_EQ(audio->stopCount(), 1u);
    EXPECT_EQ(*audio->stopAt(0), first.id);
    ASSERT_EQ(s.home->spinSoundIds.size(), 30u);
    EXPECT_EQ(s.home->spinSoundIds.front(), audio->playAt(before + 1)->id);
    EXPECT_EQ(s.home->spinSoundIds.back(), audio->playAt(before + 30)->id);
}

struct SoundCase {
    const char* spinnerId;
    const char* file;
};

class TickSoundFile : public ::testing::TestWithParam<SoundCase> {};

TEST_P(TickSoundFile, FollowsTheStoredSpinnerNumber) {
    IncomeStage s;
    // Changes just the stored id and not the spinner on screen, which shows that the sound file is
    // chosen from the store.
    data()->setCurrentSpinnerId(GetParam().spinnerId);
    engine::RecordingAudioBackend* audio = recorder();
    const std::size_t before = audio->playCount();
    s.home->mainSpinner->setRotation(45);
    s.stage.frames(1);
    ASSERT_EQ(audio->playCount(), before + 1);
    EXPECT_TRUE(endsWith(audio->playAt(before)->path, GetParam().file)) << audio->playAt(before)->path;
}

// Below 10040, five spinners share a file: with the last two digits n, the cases fit n / 5 + 1 in
// whole numbers, so 4 gives 1, 5 gives 2 and 39 gives 8. From 10040 on, the file carries the
// spinner's own number.
INSTANTIATE_TEST_SUITE_P(Numbers, TickSoundFile,
                         ::testing::Values(SoundCase{"10004", "tuoluo10001.mp3"}, SoundCase{"10005", "tuoluo10002.mp3"},
                                           SoundCase{"10039", "tuoluo10008.mp3"},
                                           SoundCase{"10040", "tuoluo10040.mp3"},
                                           SoundCase{"10050", "tuoluo10050.mp3"}),
                         [](const auto& info) { return "Spinner" + std::string(info.param.spinnerId); });

TEST(HomeIncome, ServerTimeIsRefreshedEveryFiveSecondsWithTheLocalClockAsFallback) {
    IncomeStage s({}, [] {
        // Turned off before Home starts, so the refresh has to fall back on the local clock.
        if (auto* bridge = dynamic_cast<Public_Desktop*>(Public_universal::getInstance())) bridge->setNetwork(false);
    });
    // Put back in the store itself: the setter never moves the stamp back.
    ASSERT_TRUE(engine::Director::getInstance()->getUserDefault().commitChanges({{"_ServerTime", "2020-1-1 0:0:0"}}));
    // The refresh comes at 5 s: 4.9 s must leave the old stamp alone, and 5.1 s must have replaced
    // it.
    s.stage.seconds(4.9f);
    EXPECT_EQ(data()->getServerTime(), "2020-1-1 0:0:0");
    s.stage.seconds(0.2f);
    // The local time of the refresh, which lies less than a second back.
    const std::string stored = data()->getServerTime();
    EXPECT_NE(stored, "2020-1-1 0:0:0");
    const double age = data()->getDifTime(data()->getCurrentSystemTime(), stored);
    EXPECT_GE(age, 0);
    // Stamps hold whole seconds, so a second boundary between the refresh and this reading shows
    // as a full 1.
    EXPECT_LE(age, 1);
}

// Counts Home's direct children by their picture; the cast gives null for children that are not
// sprites, and those are skipped.
std::size_t coinPictures(Home* home) {
    return static_cast<std::size_t>(std::count_if(home->getChildren().begin(), home->getChildren().end(), [](engine::Node* n) {
        auto* sprite = dynamic_cast<engine::Sprite*>(n);
        return sprite && sprite->getFileName() == "res/mainInterFace/bi_03.png";
    }));
}

TEST(HomeIncome, CoinsFlyOnlyWhileTheSpinnerTurnsAndAreRemovedAfterTheirFlight) {
    IncomeStage s;
    const std::size_t counterIcons = coinPictures(s.home);  // the gold counter shows the same picture
    s.stage.seconds(2.5f);
    EXPECT_EQ(coinPictures(s.home), counterIcons);
    // 61 frames last just over a second, so a one-second clock fires at least once while the
    // spinner is moving.
    s.turnMain(0, 600, 10);  // the one-second clock fires during these frames
    const std::size_t coins = coinPictures(s.home) - counterIcons;
    EXPECT_GE(coins, 1u);
    // Also catches a count below the starting one, since the unsigned difference would then be
    // huge.
    EXPECT_LE(coins, 10u);
    s.stage.seconds(1.1f);  // still: no new coins, and the flown ones are gone
    EXPECT_EQ(coinPictures(s.home), counterIcons);
}

}  // namespace
