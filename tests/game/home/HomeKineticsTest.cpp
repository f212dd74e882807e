/*
 * Checks how a swipe on the home screen turns the main spinner, from the arithmetic up to the
 * running actions. The distance, time and side of the centre give a signed speed, a table turns
 * the speed into a rotation and its duration, and a scheduled step then slows that rotation to a
 * stop. The table and angle tests call static methods, while the others play touches on a staged
 * Home and read its lists of speeds and actions. Frame counts matter throughout: at 60 frames a
 * second, a slow-down step comes every 30 frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Speed.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;

struct SpeedRowCase {
    double speed;
    double turns;
    double seconds;
};

class SpeedTable : public ::testing::TestWithParam<SpeedRowCase> {};

// Each limit belongs to the row below it: 60.5 gives 17, but 60 itself gives 15. Negative speeds
// use the same rows with the sign on the turns, and NaN fails every comparison and so ends in the
// last row.
TEST_P(SpeedTable, PicksTheFirstRowAboveTheSpeed) {
    const auto& c = GetParam();
    const std::vector<double> plan = Home::getQuanshuAndTimeBySpeed(c.speed);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_DOUBLE_EQ(plan[0], c.turns);
    EXPECT_DOUBLE_EQ(plan[1], c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpeedTable,
                         ::testing::Values(SpeedRowCase{75, 50, 7.5}, SpeedRowCase{70, 17, 7.5},
                                           SpeedRowCase{60.5, 17, 7.5}, SpeedRowCase{60, 15, 7.5},
                                           SpeedRowCase{50.1, 15, 7.5}, SpeedRowCase{50, 12, 6},
                                           SpeedRowCase{40, 9, 5}, SpeedRowCase{30, 4, 3}, SpeedRowCase{29.9999, 4, 3},
                                           SpeedRowCase{20, 3, 3}, SpeedRowCase{10.5, 3, 3}, SpeedRowCase{10, 0.5, 2},
                                           SpeedRowCase{0, 0.5, 2}, SpeedRowCase{-30, -4, 3},
                                           SpeedRowCase{-5, -0.5, 2}, SpeedRowCase{INFINITY, 50, 7.5},
                                           SpeedRowCase{NAN, 0.5, 2}));

// The main spinner sits at (384, H/2) = (384, 683) on a 768 x 1366 frame.
struct DirectionCase {
    Vec2 begin;
    Vec2 end;
    double speed;
};

class SwipeDirection : public ::testing::TestWithParam<DirectionCase> {};

// The size is the distance over the time, divided by 100: 300 units in 0.1 s give 30. Positive
// means clockwise. -1.0 is the answer when there is no direction.
TEST_P(SwipeDirection, SignFollowsTheSideOfTheCentre) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    const auto& c = GetParam();
    // The method reads the duration from this member, which is set by hand because no touch has
    // been played.
    home->dragTime = 0.1;
    EXPECT_NEAR(home->getSpeedNumByThreeP(c.begin, c.end, home->mainSpinner->getPosition()), c.speed, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Swipes, SwipeDirection,
    ::testing::Values(DirectionCase{{600, 500}, {300, 500}, 30},    // right to left below: clockwise
                      DirectionCase{{600, 900}, {300, 900}, -30},   // right to left above: anticlockwise
                      DirectionCase{{300, 500}, {600, 500}, -30},   // left to right below
                      DirectionCase{{600, 683}, {300, 683}, -1.0},  // through the centre: no direction
                      DirectionCase{{200, 400}, {200, 400}, -1.0}));  // no movement: no line, no direction

TEST(HomeKinetics, AngleOfAStraightSwipeIsDefinedDespiteRounding) {
    // These floats put the law-of-cosines ratio at 1.00000012, outside arccos' range.
    const Vec2 begin(195.97554f, 211.519974f);
    const Vec2 end(299.891418f, 211.519974f);
    // The first point is the corner of the angle. The arccosine of a ratio above 1 is NaN, so the
    // ratio has to be limited first.
    EXPECT_FLOAT_EQ(Home::getJiaodu(begin, begin + Vec2(100, 0), end), 0.0f);
    // Here the end equals the corner, so one side has length 0 and the ratio would divide by it.
    // The result is defined as 0.
    EXPECT_FLOAT_EQ(Home::getJiaodu(begin, begin + Vec2(100, 0), begin), 0.0f);
    EXPECT_NEAR(Home::getJiaodu(Vec2(0, 0), Vec2(100, 0), Vec2(0, 50)), 90.0f, 1e-3);
}

// The speed control of the newest rotation, or null when there is no rotation or when it runs
// without a control, as after a slow swipe.
engine::Speed* lastSpeed(Home* home) {
    return home->spinActions.empty() ? nullptr : dynamic_cast<engine::Speed*>(home->spinActions.back().get());
}

TEST(HomeKinetics, SwipeBelowTheCentreStartsFourTurnsUnderASpeedControl) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    ASSERT_EQ(home->swipeSpeeds.size(), 1u);
    EXPECT_NEAR(home->swipeSpeeds[0], 30, 1e-3);
    engine::Speed* speed = lastSpeed(home);
    ASSERT_NE(speed, nullptr);
    EXPECT_FLOAT_EQ(speed->getSpeed(), 1.0f);
    auto* rotation = dynamic_cast<engine::RotateBy*>(speed->getInnerAction());
    ASSERT_NE(rotation, nullptr);
    // Speed 30 picks the row of 4 turns in 3 s, and each of those turns counts as 720 degrees
    // here: 4 x 720 = 2880.
    EXPECT_FLOAT_EQ(rotation->getDelta(), 2880);
    EXPECT_FLOAT_EQ(rotation->getDuration(), 3);
    // One frame short of the first slow-down step, so the factor is still 1 and the angle is 29 x
    // 16 = 464.
    stage.frames(29);
    EXPECT_NEAR(home->mainSpinner->getRotation(), 29 * 16, 0.01);  // 960 degrees a second, clockwise
}

// Nine steps of 0.1 take the factor from 1 to about 0.1, and ten of 0.01 take it to 0. By then
// about 2.975 s of the 3 s rotation have been used, so it is the factor that stops the spinner and
// not the end of the action.
TEST(HomeKinetics, SlowDownTakesNineteenStepsToStop) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    engine::Speed* speed = lastSpeed(home);
    ASSERT_NE(speed, nullptr);
    std::vector<float> factors;
    // The limit of 25 only keeps a factor that never reaches 0 from looping for ever.
    for (int step = 0; step < 25; ++step) {
        stage.frames(30);
        factors.push_back(speed->getSpeed());
        if (factors.back() == 0) break;
    }
    ASSERT_EQ(factors.size(), 19u);
    EXPECT_NEAR(factors[8], 0.1f, 1e-6);
    EXPECT_LT(factors[8], 0.1f);  // the float factor lands just under 0.1, so 0.01 steps follow
    EXPECT_NEAR(factors[9], factors[8] - 0.01f, 1e-6);
    EXPECT_EQ(factors.back(), 0.0f);
    EXPECT_FALSE(home->isScheduled("speedUpdate"));
    const float frozen = home->mainSpinner->getRotation();
    stage.frames(60);
    EXPECT_EQ(home->mainSpinner->getRotation(), frozen);
}

TEST(HomeKinetics, SameDirectionSwipesAddTheCurrentSpeed) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    stage.frames(30);  // one slow-down step: factor 0.9
    stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    ASSERT_EQ(home->swipeSpeeds.size(), 2u);
    // The current speed is the last swipe's speed times the slow-down factor, so 30 + 0.9 x 30 =
    // 57.
    EXPECT_NEAR(home->swipeSpeeds[1], 30 + 0.9 * 30, 1e-3);
    // The new rotation carries the old one's speed and takes over from it.
    ASSERT_EQ(home->spinActions.size(), 1u);
    // Two rotations running at once would add their angles, so the old one must be gone.
    EXPECT_EQ(home->mainSpinner->getNumberOfRunningActions(), 1u);

    // Opposite direction: not added, and its own rotation replaces the old turning.
    stage.swipe(Vec2(300, 500), Vec2(600, 500), 0.1f);
    // Still two entries although this is the third swipe: an earlier one has made way for -30.
    ASSERT_EQ(home->swipeSpeeds.size(), 2u);
    EXPECT_NEAR(home->swipeSpeeds[1], -30, 1e-3);
    EXPECT_EQ(home->spinActions.size(), 1u);
    EXPECT_EQ(home->mainSpinner->getNumberOfRunningActions(), 1u);
    const float before = home->mainSpinner->getRotation();
    stage.frames(1);
    // A full 16 degrees a frame shows that the new rotation starts at factor 1 and does not
    // inherit the 0.9.
    EXPECT_NEAR(home->mainSpinner->getRotation(), before - 16, 0.01);  // 4 turns in 3 s, anticlockwise
}

TEST(HomeKinetics, SlowSwipeStopsEverythingAndTurnsHalfway) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    stage.frames(10);
    // 60 units in 1 s the other way: speed -0.6, the last row, not added to the turning.
    stage.swipe(Vec2(400, 500), Vec2(460, 500), 1.0f);
    const float before = home->mainSpinner->getRotation();
    ASSERT_EQ(home->spinActions.size(), 1u);
    // The slow rotation runs without a speed control, so no slow-down step can shorten it.
    EXPECT_EQ(lastSpeed(home), nullptr);
    EXPECT_EQ(home->mainSpinner->getNumberOfRunningActions(), 1u);
    stage.frames(120);
    // The last row gives half a turn in 2 s, which is 120 frames. Here a turn counts as 360
    // degrees, so the spinner moves by 180.
    EXPECT_NEAR(home->mainSpinner->getRotation(), before - 180, 0.01);
}

TEST(HomeKinetics, ShortTouchesAndSwipesWithoutDirectionTurnNothing) {
    struct Case {
        Vec2 from;
        Vec2 to;
    };
    const Case cases[] = {
        {{500, 500}, {503, 500}},  // travels under 5 units: a tap
        {{600, 683}, {300, 683}},  // along the line through the centre
    };
    for (const Case& c : cases) {
        // A new stage for each case, so that no rotation or speed carries over.
        testing_support::GameStage stage;
        Home* home = stage.startHome();
        stage.swipe(c.from, c.to, 0.1f);
        stage.frames(30);
        EXPECT_EQ(home->mainSpinner->getRotation(), 0.0f);
        EXPECT_TRUE(home->swipeSpeeds.empty());
        EXPECT_EQ(home->mainSpinner->getNumberOfRunningActions(), 0u);
    }
}

TEST(HomeKinetics, TouchesOutsideTheSpinnerAreaDoNotSwipe) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    stage.swipe(Vec2(600, 100), Vec2(300, 100), 0.1f);  // below y = 150
    // The touch is refused where it begins, so no mode is set and the move that follows has
    // nothing to act on.
    EXPECT_EQ(home->touchMode, 0);
    EXPECT_TRUE(home->swipeSpeeds.empty());
}

TEST(HomeKinetics, SlotSpinnersTurnTwiceASecondUnderATaggedSpeedControl) {
    testing_support::GameStage stage;
    Home* home = stage.startHome();
    auto* spinner = engine::Sprite::create();
    home->addChild(spinner);
    home->autoSpinnerRun(spinner, 3);
    // The tag is how the control is found again once the spinner is running, so it has to stay on
    // the outer Speed action.
    auto* speed = dynamic_cast<engine::Speed*>(spinner->getActionByTag(1003));
    ASSERT_NE(speed, nullptr);
    EXPECT_NE(dynamic_cast<engine::RepeatForever*>(speed->getInnerAction()), nullptr);
    stage.frames(90);
    // 90 frames are 1.5 s at 720 degrees a second, which gives 1080. At factor 2, the next half
    // second adds 720.
    EXPECT_NEAR(spinner->getRotation(), 1080, 0.05);
    speed->setSpeed(2);
    stage.frames(30);
    EXPECT_NEAR(spinner->getRotation(), 1080 + 720, 0.05);
    home->autoSpinnerRun(nullptr, 0);  // no node: nothing happens
}

}  // namespace
