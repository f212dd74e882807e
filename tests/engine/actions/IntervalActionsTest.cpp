/*
 * Checks the actions that change a property over a set duration: the values halfway and at the
 * end, how several of them combine on one node, and the frame in which they finish. A table gives
 * each action a starting state, a factory and a reader, and one loop runs them all on fresh nodes.
 * Actions that move to a value and actions that add an amount are held to different standards,
 * because the second kind sums many small float steps. Zero, negative and NaN durations come last.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "OnStage.h"
#include "engine/actions/BezierTo.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseExponentialIn.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/RotateTo.h"
#include "engine/actions/ScaleTo.h"

namespace {

using engine::Action;
using engine::Node;
using engine::Vec2;
using IntervalActions = actions_test::OnStage;

// These readers turn each property into a list of floats, so one loop can compare a position with
// two parts and a rotation with one.
std::vector<float> position(const Node& n) { return {n.getPosition().x, n.getPosition().y}; }
std::vector<float> rotation(const Node& n) { return {n.getRotation()}; }
std::vector<float> scale(const Node& n) { return {n.getScaleX(), n.getScaleY()}; }
std::vector<float> opacity(const Node& n) { return {static_cast<float>(n.getOpacity())}; }

// One row of the table below. The action is made by a factory, not stored, so that it is created
// in the frame that uses it and after the node has been prepared.
struct EndCase {
    std::string name;
    std::function<void(Node&)> prepare;
    std::function<Action*()> make;
    std::function<std::vector<float>(const Node&)> read;
    std::vector<float> atHalf;
    std::vector<float> atEnd;
    // Absolute actions land on the end value bit for bit; incremental ones sum float shares.
    bool exactEnd;
};

TEST_F(IntervalActions, PassTheMiddleAndEndOnTheirTargetValues) {
    // Starting values are mostly off zero, so an action that ignored its start would miss the
    // midpoint: MoveTo from 10.3 to 100.7 passes 55.5. The curve's y midpoint is (0 + 300 + 300 +
    // 0.7) / 8 = 75.0875, and the eased turn is at 3600 / 32 = 112.5 degrees.
    const std::vector<EndCase> cases = {
        {"MoveTo", [](Node& n) { n.setPosition(10.3f, 10.1f); }, [] { return engine::MoveTo::create(1, Vec2(100.7f, 50.9f)); },
         position, {55.5f, 30.5f}, {100.7f, 50.9f}, true},
        {"MoveBy", [](Node& n) { n.setPosition(10, 10); }, [] { return engine::MoveBy::create(1, Vec2(30, -20)); },
         position, {25, 0}, {40, -10}, false},
        {"RotateTo", [](Node& n) { n.setRotation(30.1f); }, [] { return engine::RotateTo::create(1, 90.3f); },
         rotation, {60.2f}, {90.3f}, true},
        {"RotateBy", [](Node& n) { n.setRotation(30); }, [] { return engine::RotateBy::create(1, -90); },
         rotation, {-15}, {-60}, false},
        {"ScaleTo", [](Node&) {}, [] { return engine::ScaleTo::create(1, 3.3f); }, scale, {2.15f, 2.15f}, {3.3f, 3.3f}, true},
        {"ScaleTo xy", [](Node& n) { n.setScale(0.5f); }, [] { return engine::ScaleTo::create(1, 2.5f, 0.1f); },
         scale, {1.5f, 0.3f}, {2.5f, 0.1f}, true},
        {"FadeTo", [](Node&) {}, [] { return engine::FadeTo::create(1, 55); }, opacity, {155}, {55}, true},
        {"FadeOut", [](Node&) {}, [] { return engine::FadeOut::create(1); }, opacity, {127.5f}, {0}, true},
        {"FadeIn", [](Node& n) { n.setOpacity(0); }, [] { return engine::FadeIn::create(1); }, opacity, {127.5f}, {255}, true},
        // Midpoint of a cubic: (P0 + 3 P1 + 3 P2 + P3) / 8.
        {"BezierTo", [](Node& n) { n.setPosition(0.1f, 0); },
         [] { return engine::BezierTo::create(1, {Vec2(0.1f, 100), Vec2(100.3f, 100), Vec2(100.3f, 0.7f)}); },
         position, {50.2f, 75.0875f}, {100.3f, 0.7f}, true},
        // 2^(10 (0.5 - 1)) = 1/32 of the way at half time.
        {"EaseExponentialIn(MoveTo)", [](Node&) {},
         [] { return engine::EaseExponentialIn::create(engine::MoveTo::create(1, Vec2(320.3f, -64.1f))); },
         position, {10.009375f, -2.003125f}, {320.3f, -64.1f}, true},
        {"EaseExponentialIn(RotateBy)", [](Node&) {},
         [] { return engine::EaseExponentialIn::create(engine::RotateBy::create(1, 3600)); },
         rotation, {112.5f}, {3600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node per row keeps one action's result from becoming the next one's start.
        Node* n = Node::create();
        scene->addChild(n);
        c.prepare(*n);
        n->runAction(c.make());
        stage.frames(30);
        const auto half = c.read(*n);
        ASSERT_EQ(half.size(), c.atHalf.size());
        // The wide margin lets a whole-number opacity of 127 or 128 pass for 127.5.
        for (std::size_t i = 0; i < half.size(); ++i) EXPECT_NEAR(half[i], c.atHalf[i], 0.6f) << "component " << i;
        stage.frames(30);
        // The action has to be gone after exactly 60 frames; the end values alone would not show
        // one that lingers.
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        const auto end = c.read(*n);
        for (std::size_t i = 0; i < end.size(); ++i) {
            if (c.exactEnd) {
                EXPECT_EQ(end[i], c.atEnd[i]) << "component " << i;
            } else {
                EXPECT_NEAR(end[i], c.atEnd[i], 1e-3f) << "component " << i;
            }
        }
        n->removeFromParent();
    }
}

TEST_F(IntervalActions, MidpointsAreInterpolatedNotJumped) {
    // A tighter look at one absolute and one incremental action frame by frame.
    node->runAction(engine::MoveTo::create(1, Vec2(60, 0)));
    node->runAction(engine::RotateBy::create(1, 120));
    // Every frame is checked: 60 units over 60 frames is 1 a frame, and 120 degrees is 2. The
    // start and end alone could be right while the motion between them stutters.
    for (int frame = 1; frame <= 60; ++frame) {
        stage.frames(1);
        EXPECT_NEAR(node->getPositionX(), static_cast<float>(frame), 1e-3f) << "frame " << frame;
        EXPECT_NEAR(node->getRotation(), 2.0f * static_cast<float>(frame), 1e-3f) << "frame " << frame;
    }
}

TEST_F(IntervalActions, TwoRotationsOnOneNodeAddUp) {
    node->setRotation(10);
    node->runAction(engine::RotateBy::create(1, 90));
    node->runAction(engine::RotateBy::create(0.5f, 60));
    struct Step {
        int frames;
        float rotation;
    };
    // Both turns run for the first 30 frames: after 15 they have added 22.5 and 30 degrees. The
    // shorter one then stays at its full 60 while the other goes on to 90. If each wrote its own
    // start plus its share, the last one to run would wipe out the other's part.
    const Step steps[] = {{15, 10 + 22.5f + 30}, {15, 10 + 45 + 60}, {15, 10 + 67.5f + 60}, {15, 10 + 90 + 60}, {30, 160}};
    for (const auto& s : steps) {
        stage.frames(s.frames);
        EXPECT_NEAR(node->getRotation(), s.rotation, 1e-3f) << "after frame " << currentFrame() - 1;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(IntervalActions, MoveByCombinesWithOtherMoves) {
    node->runAction(engine::MoveBy::create(1, Vec2(60, 0)));
    node->runAction(engine::MoveBy::create(0.5f, Vec2(0, -30)));
    stage.frames(30);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), -30, 1e-3f);
    // Somebody else moves the node meanwhile: the remaining share still lands on top of it.
    node->setPosition(node->getPosition() + Vec2(100, 100));
    stage.frames(30);
    EXPECT_NEAR(node->getPositionX(), 160, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 70, 1e-3f);
}

TEST_F(IntervalActions, EndOnTheFrameTheirDurationIsReached) {
    // Sums of float frame deltas fall short of the duration (60 frames of 1/60 s make
    // 0.9999997 s in float, three of 0.1 s less than 0.3 s); the action must still end on the
    // frame that reaches it, not one later.
    struct Case {
        float frame;
        float duration;
        int frames;
    };
    // The last number is the duration divided by the frame length, for example 0.75 * 60 = 45 or
    // 2.3 / 0.1 = 23. The mix of lengths makes the float sums err by different amounts.
    const Case cases[] = {{1 / 60.0f, 0.1f, 6}, {1 / 60.0f, 0.25f, 15}, {1 / 60.0f, 0.5f, 30}, {1 / 60.0f, 0.75f, 45},
                          {1 / 60.0f, 1, 60},   {1 / 60.0f, 1.5f, 90},  {1 / 60.0f, 3, 180},  {1 / 60.0f, 10, 600},
                          {0.1f, 0.3f, 3},      {0.1f, 0.7f, 7},        {0.1f, 2.3f, 23},     {1 / 30.0f, 0.7f, 21}};
    auto* director = engine::Director::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s in frames of " << c.frame << " s");
        Node* n = Node::create();
        scene->addChild(n);
        n->runAction(engine::RotateBy::create(c.duration, 90));
        // Drives the main loop directly because the frame length differs from case to case. It
        // stops one frame short, so the checks that follow prove the action does not end early
        // either.
        for (int i = 1; i < c.frames; ++i) director->mainLoop(c.frame);
        EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
        EXPECT_LT(n->getRotation(), 90);
        director->mainLoop(c.frame);
        EXPECT_EQ(n->getNumberOfRunningActions(), 0u);
        EXPECT_NEAR(n->getRotation(), 90, 1e-3f);
        n->removeFromParent();
    }
}

TEST_F(IntervalActions, ZeroDurationAppliesTheEndOnTheFirstFrame) {
    // With no duration, progress cannot be found by dividing elapsed time by it, so the action
    // must go straight to its end value and finish.
    node->runAction(engine::MoveTo::create(0, Vec2(5, 6)));
    node->runAction(engine::FadeTo::create(0, 7));
    stage.frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(5, 6));
    EXPECT_EQ(node->getOpacity(), 7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(IntervalActions, BadDurationIsLoggedAndTakenAsZero) {
    node->runAction(engine::RotateBy::create(-2, 45));
    // NaN compares false with every number, so a test for negative values alone would let it
    // through.
    node->runAction(engine::DelayTime::create(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(stage.logged("action: bad duration -2 s, using 0"));
    EXPECT_TRUE(stage.logged("action: bad duration nan s, using 0"));
    // Taken as zero, the bad durations still give a full result: the turn adds all of its 45
    // degrees in one frame and both actions end.
    stage.frames(1);
    EXPECT_FLOAT_EQ(node->getRotation(), 45);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

}  // namespace
