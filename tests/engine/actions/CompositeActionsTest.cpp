/*
 * Checks how actions built from other actions share out time: sequences, fixed repeats and endless
 * repeats. Callbacks and counters record the frame in which each step is reached, while turns and
 * moves show whether time left over in a frame is passed on. At 60 frames a second, a duration
 * times 60 gives the expected frame. Null or empty input is covered last.
 */
#include <string>
#include <vector>

#include "OnStage.h"
#include "engine/actions/FiniteTimeAction.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Speed.h"

namespace {

using engine::CallFunc;
using engine::DelayTime;
using engine::RotateBy;
using engine::Sequence;
using engine::Vec2;
using CompositeActions = actions_test::OnStage;

TEST_F(CompositeActions, SequenceFiresEachCallbackOnItsFrame) {
    struct Fired {
        std::string name;
        unsigned long frame;
        Vec2 position;
    };
    std::vector<Fired> fired;
    auto mark = [&](const char* name) {
        // Stores the frame number and position at the moment of the call, as both will have
        // changed by the time the test compares them.
        return CallFunc::create([&fired, this, name] { fired.push_back({name, currentFrame(), node->getPosition()}); });
    };
    node->runAction(Sequence::create(mark("start"), DelayTime::create(0.25f), mark("a"), DelayTime::create(0.25f),
                                     mark("b"), engine::MoveBy::create(0.5f, Vec2(30, 0)), mark("c")));
    // The delays end in frames 0.25 * 60 = 15 and 30, the move in frame 60. Ten frames more would
    // reveal a callback that fires twice.
    stage.frames(70);
    // A call-back reached in a frame runs in that frame; after the move it sees the move's end.
    const std::vector<Fired> expected = {
        {"start", 1, Vec2()}, {"a", 15, Vec2()}, {"b", 30, Vec2()}, {"c", 60, Vec2(30, 0)}};
    // Stops the test on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(fired.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].name, expected[i].name);
        EXPECT_EQ(fired[i].frame, expected[i].frame) << expected[i].name;
        EXPECT_NEAR(fired[i].position.x, expected[i].position.x, 1e-3f) << expected[i].name;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(CompositeActions, SequenceCarriesLeftoverTimeIntoTheNextAction) {
    // The first turn ends 0.11 s in, during the 7th frame (0.1167 s): the second turn gets the
    // remaining 0.0067 s of that frame at once.
    node->runAction(Sequence::create(RotateBy::create(0.11f, 10), RotateBy::create(0.1f, 100)));
    stage.frames(7);
    // Works out to 10 + 100 * 0.00667 / 0.1, about 16.67 degrees. Without the carried time it
    // would be 10.
    EXPECT_NEAR(node->getRotation(), 10 + 100 * (7.0f / 60 - 0.11f) / 0.1f, 1e-2f);
    stage.frames(5);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // 0.21 s in all: done in the 13th frame (0.2167 s).
    stage.frames(1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_NEAR(node->getRotation(), 110, 1e-3f);
}

TEST_F(CompositeActions, SequenceStartsEachActionFromWhereThePreviousLeftTheNode) {
    // After 45 frames the second move is half done, at (100, 25). Had it taken its start from the
    // origin when it was created, x would be 50 by then.
    node->runAction(Sequence::create(engine::MoveTo::create(0.5f, Vec2(100, 0)), engine::MoveTo::create(0.5f, Vec2(100, 50))));
    stage.frames(45);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 25, 1e-2f);
    stage.frames(15);
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
}

TEST_F(CompositeActions, RepeatRunsItsRoundsAndStops) {
    int count = 0;
    node->runAction(
        engine::Repeat::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++count; })), 5));
    struct Step {
        int frames;
        int count;
        std::size_t running;
    };
    // Each row adds to the frames before it: 5, 6, 12, 29, 30 and 90 in total. A round lasts 6
    // frames, so the count changes at 6, 12 and so on, and the fifth round ends the action in
    // frame 30.
    const Step steps[] = {{5, 0, 1}, {1, 1, 1}, {6, 2, 1}, {17, 4, 1}, {1, 5, 0}, {60, 5, 0}};
    for (const auto& s : steps) {
        stage.frames(s.frames);
        EXPECT_EQ(count, s.count) << "after frame " << currentFrame() - 1;
        EXPECT_EQ(node->getNumberOfRunningActions(), s.running) << "after frame " << currentFrame() - 1;
    }
}

TEST_F(CompositeActions, RepeatOfAnIncrementalActionAddsEveryRound) {
    node->runAction(engine::Repeat::create(RotateBy::create(0.25f, 90), 3));
    stage.frames(44);
    // A round is 15 frames of 6 degrees, so after 44 of 45 frames one step is missing: 264
    // degrees.
    EXPECT_NEAR(node->getRotation(), 270 - 90.0f / 15, 1e-2f);
    stage.frames(1);
    EXPECT_NEAR(node->getRotation(), 270, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(CompositeActions, RepeatForeverTurnsAtExactlyItsRateWithoutDrift) {
    // The card-slot spinner: 720 degrees a second for as long as it runs.
    node->runAction(engine::RepeatForever::create(RotateBy::create(1, 720)));
    struct Step {
        int frames;
        float rotation;
        float tolerance;
    };
    // At 12 degrees a frame the rows end at frames 30, 60, 61, 180 and 600. Frame 61 must show a
    // full step of 12, so no time is lost where one round meets the next. The tolerance grows with
    // the number of float additions.
    const Step steps[] = {{30, 360, 1e-3f}, {30, 720, 1e-3f}, {1, 732, 1e-3f}, {119, 2160, 5e-3f}, {420, 7200, 5e-2f}};
    for (const auto& s : steps) {
        stage.frames(s.frames);
        EXPECT_NEAR(node->getRotation(), s.rotation, s.tolerance) << "after frame " << currentFrame() - 1;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(CompositeActions, RepeatForeverRunsSeveralShortRoundsInOneFrame) {
    // Rounds of 0.01 s under frames of 1/60 s: 100 rounds a second, one or two per frame.
    int rounds = 0;
    std::vector<int> perFrame;
    node->runAction(engine::RepeatForever::create(
        Sequence::create(CallFunc::create([&] { ++rounds; }), DelayTime::create(0.01f))));
    for (int frame = 0; frame < 60; ++frame) {
        const int before = rounds;
        stage.frames(1);
        perFrame.push_back(rounds - before);
    }
    // Rounds start at 0, 0.01, ... 1.00 s.
    EXPECT_NEAR(rounds, 101, 1);
    for (int n : perFrame) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 2);
    }
}

TEST_F(CompositeActions, RepeatForeverOfAnInstantRoundRunsOncePerFrame) {
    int count = 0;
    // The round uses up no time, so a wrapper that repeats until the frame's time is spent would
    // never finish. One round per frame is the rule that prevents this.
    node->runAction(engine::RepeatForever::create(Sequence::create(CallFunc::create([&] { ++count; }))));
    stage.frames(10);
    EXPECT_EQ(count, 10);
}

TEST_F(CompositeActions, WrappersRefuseMissingActions) {
    EXPECT_EQ(Sequence::create(std::vector<engine::FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Sequence::create(RotateBy::create(1, 1), static_cast<engine::FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(engine::Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(engine::RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(engine::Speed::create(nullptr, 1), nullptr);
    EXPECT_TRUE(stage.logged("Sequence: needs one or more actions and no null among them"));
    EXPECT_TRUE(stage.logged("Speed: no action to run"));
    // Starting a null action is a no-op that returns null, so the result of a refused create can
    // be passed straight on.
    EXPECT_EQ(node->runAction(nullptr), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

}  // namespace
