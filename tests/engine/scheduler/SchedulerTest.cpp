/*
 * Checks when scheduled callbacks fire, by running a stage a known number of 1/60 s frames and
 * counting the calls. Callbacks belong to a node and are found by key; they tick only while that
 * node is running. The later tests change the schedule from inside a callback, where the scheduler
 * is in the middle of its own pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::Node;
using engine::Scene;

class CountingNode : public Node {
public:
    static CountingNode* create() { return engine::createNode<CountingNode>(); }
    void update(float) override { ++updates; }
    int updates = 0;
};

TEST(Scheduler, IntervalCallbackGetsTheTimeSinceItLastFired) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    std::vector<float> fired;
    scene->schedule([&](float dt) { fired.push_back(dt); }, 0.5f, "tick");
    // The callback fires on frames 30 and 60; the extra frame leaves room for rounding, and a
    // third call would need frame 90.
    stage.frames(61);
    ASSERT_EQ(fired.size(), 2u);
    // Frames of 1/60 s reach 0.5 s on the 30th frame.
    EXPECT_NEAR(fired[0], 0.5f, 1e-4);
    EXPECT_NEAR(fired[1], 0.5f, 1e-4);
}

TEST(Scheduler, SchedulingAKeyAgainOnlyChangesItsInterval) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    int first = 0;
    int second = 0;
    scene->schedule([&](float) { ++first; }, 1.0f, "tick");
    stage.frames(30);
    scene->schedule([&](float) { ++second; }, 0.25f, "tick");
    // Half a second has already gathered: the shorter interval fires on the next frame.
    stage.frames(1);
    EXPECT_EQ(first, 1);
    // The new callback is dropped: the key keeps its first one and takes over only the interval.
    EXPECT_EQ(second, 0);
    stage.frames(15);
    // 15 frames make 0.25 s, one more call. Had the surplus of 31/60 − 0.25, about 0.27 s, been
    // carried over, there would be two.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(Director::getInstance()->getScheduler().timerCount(), 1u);
}

TEST(Scheduler, NodesThatAreNotRunningDoNotTick) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    auto* attached = CountingNode::create();
    auto* detached = CountingNode::create();
    // No parent holds this node, so the test keeps it alive over the frames and gives the
    // reference back at the end.
    detached->retain();
    scene->addChild(attached);
    attached->scheduleUpdate();
    detached->scheduleUpdate();
    int keyed = 0;
    detached->schedule([&](float) { ++keyed; }, "keyed");
    stage.frames(3);
    EXPECT_EQ(attached->updates, 3);
    EXPECT_EQ(detached->updates, 0);
    EXPECT_EQ(keyed, 0);

    // A parentless node made running ticks, the way a free-standing timer node does.
    detached->onEnter();
    stage.frames(2);
    EXPECT_EQ(detached->updates, 2);
    EXPECT_EQ(keyed, 2);
    detached->onExit();
    stage.frames(2);
    EXPECT_EQ(detached->updates, 2);
    detached->release();
}

TEST(Scheduler, RemovingAndAddingInsideACallbackIsSafe) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    std::vector<std::string> calls;
    scene->schedule([&](float) {
        calls.push_back("a");
        // "b" comes after "a" in the same pass and must not run once removed, while "c", added
        // during the pass, waits for the next frame.
        scene->unschedule("b");
        scene->schedule([&](float) { calls.push_back("c"); }, "c");
    }, "a");
    scene->schedule([&](float) { calls.push_back("b"); }, "b");
    stage.frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    stage.frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "c"}));
}

TEST(Scheduler, ACallbackThatDestroysItsNodeIsSafe) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    Node* child = Node::create();
    scene->addChild(child);
    int calls = 0;
    child->schedule([&](float) {
        // Counting comes before the removal, because removing the child may destroy it, and this
        // callback with it.
        ++calls;
        child->removeFromParent();
    }, "once");
    stage.frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST(Scheduler, ScheduleOnceFiresAfterItsDelayOnly) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    int calls = 0;
    scene->scheduleOnce([&](float) { ++calls; }, 0.1f, "later");
    // 0.1 s is six frames: five reach only 0.083 s, and seven are safely past it.
    stage.frames(5);
    EXPECT_EQ(calls, 0);
    stage.frames(2);
    EXPECT_EQ(calls, 1);
    stage.frames(30);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(scene->isScheduled("later"));
}

}  // namespace
