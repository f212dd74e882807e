/*
 * Checks the wrapper that scales the time its inner action receives, with the factor changed while
 * it runs. The tests tag the wrapper, find it again through the node and set a new factor between
 * frames; the rotation then shows how much scaled time has passed. Factor zero, stopping by tag
 * and a negative factor are covered as well.
 */
#include <string>

#include "OnStage.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Speed.h"
#include "engine/base/RefPtr.h"

namespace {

using engine::RotateBy;
using engine::Speed;
using SpeedAction = actions_test::OnStage;

constexpr int kTag = 1003;

// A failed expectation does not end the test, so the null case is handled before the kind is read.
// The kind check is what backs the unchecked cast.
Speed* speedOf(engine::Node* node) {
    auto* action = node->getActionByTag(kTag);
    EXPECT_NE(action, nullptr);
    EXPECT_STREQ(action ? action->getKind() : "", "Speed");
    return static_cast<Speed*>(action);
}

TEST_F(SpeedAction, FactorSetBetweenFramesTakesEffectOnTheNextFrame) {
    // 60 degrees a second: one degree a frame at factor 1.
    Speed* speed = Speed::create(RotateBy::create(10, 600), 1);
    speed->setTag(kTag);
    node->runAction(speed);
    struct Step {
        float factor;
        float rotation;
    };
    // Each rotation is the running sum of the factors: 1, 1 + 2 = 3, unchanged for two frames at
    // 0, then 3.5, 6.5 and 7.5. Changing the factor must not rescale what has already been turned.
    const Step steps[] = {{1, 1}, {2, 3}, {0, 3}, {0, 3}, {0.5f, 3.5f}, {3, 6.5f}, {1, 7.5f}};
    for (const auto& s : steps) {
        speedOf(node)->setSpeed(s.factor);
        stage.frames(1);
        EXPECT_NEAR(node->getRotation(), s.rotation, 1e-3f) << "factor " << s.factor;
    }
}

TEST_F(SpeedAction, FactorZeroHoldsTheActionWithoutEndingIt) {
    node->runAction(Speed::create(RotateBy::create(0.1f, 10), 0));
    // 120 frames are far more than the 0.1 s the turn would need.
    stage.frames(120);
    EXPECT_EQ(node->getRotation(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(SpeedAction, EndsWhenItsActionEnds) {
    node->runAction(Speed::create(RotateBy::create(1, 90), 2));
    // At factor 2 the 1 s turn takes 30 frames, so it must still be running after 29.
    stage.frames(29);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stage.frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(node->getRotation(), 90, 1e-3f);
}

TEST_F(SpeedAction, DoublesAnEndlessRotation) {
    Speed* speed = Speed::create(engine::RepeatForever::create(RotateBy::create(1, 720)), 1);
    speed->setTag(kTag);
    node->runAction(speed);
    stage.frames(60);
    speedOf(node)->setSpeed(2);
    stage.frames(60);
    EXPECT_NEAR(node->getRotation(), 720 + 1440, 5e-3f);
}

TEST_F(SpeedAction, StopByTagStopsItAndItsInnerAction) {
    // Held here so that its target can still be read once the wrapper has been stopped and
    // dropped.
    engine::RefPtr<RotateBy> inner = RotateBy::create(1, 60);
    Speed* speed = Speed::create(inner.get(), 1);
    speed->setTag(kTag);
    node->runAction(speed);
    stage.frames(10);
    ASSERT_EQ(speedOf(node), speed);
    node->stopActionByTag(kTag);
    EXPECT_EQ(node->getActionByTag(kTag), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(inner->getTarget(), nullptr);
    stage.frames(10);
    EXPECT_NEAR(node->getRotation(), 10, 1e-3f);
}

TEST_F(SpeedAction, BadFactorIsLoggedAndHolds) {
    Speed* speed = Speed::create(RotateBy::create(1, 60), 1);
    node->runAction(speed);
    stage.frames(1);
    speed->setSpeed(-2);
    EXPECT_EQ(speed->getSpeed(), 0);
    EXPECT_TRUE(stage.logged("Speed: bad factor -2, using 0"));
    // Five more frames leave the turn at the 1 degree made before the bad factor was set.
    stage.frames(5);
    EXPECT_NEAR(node->getRotation(), 1, 1e-3f);
}

}  // namespace
