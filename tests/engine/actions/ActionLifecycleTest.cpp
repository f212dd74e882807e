/*
 * Checks what becomes of running actions when their node is paused, stopped, taken off the stage
 * or destroyed, including when the action itself causes it. The tests start actions on nodes, step
 * the stage by whole frames of 1/60 s, then read rotation, position, child count and the number of
 * running actions. A table of removal cases feeds two tests, one where the parent is the node's
 * sole owner and one where the test keeps a reference. RotateBy of 60 degrees in 1 s serves as a
 * clock: one degree is one frame of running time.
 */
#include <functional>
#include <string>
#include <vector>

#include "OnStage.h"
#include "engine/actions/FiniteTimeAction.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Speed.h"
#include "engine/base/RefPtr.h"

namespace {

using engine::CallFunc;
using engine::DelayTime;
using engine::Node;
using engine::RefPtr;
using engine::RotateBy;
using engine::Sequence;
using ActionLifecycle = actions_test::OnStage;

// Tells the test when it is destroyed.
class WatchedNode : public Node {
public:
    // The flag must outlive the node, because the destructor writes through this pointer. It is
    // set after construction, so nodes of this class have to be made here.
    static WatchedNode* create(bool* destroyed) {
        auto* node = engine::createNode<WatchedNode>();
        node->destroyed_ = destroyed;
        return node;
    }
    ~WatchedNode() override { *destroyed_ = true; }

private:
    bool* destroyed_ = nullptr;
};

TEST_F(ActionLifecycle, NodeOffStageHoldsItsActionsUntilItEnters) {
    // The reference keeps the node alive while no parent holds it, both before it enters and
    // between its two stays on stage.
    RefPtr<Node> loose = Node::create();
    loose->runAction(RotateBy::create(1, 60));
    stage.frames(10);
    EXPECT_EQ(loose->getRotation(), 0);
    scene->addChild(loose.get());
    stage.frames(1);
    // One degree, not eleven: the ten frames spent off stage are not made up on entry.
    EXPECT_NEAR(loose->getRotation(), 1, 1e-3f);
    // Taken off without cleanup, it keeps the action and picks it up again on its return.
    loose->removeFromParent(false);
    stage.frames(10);
    EXPECT_NEAR(loose->getRotation(), 1, 1e-3f);
    scene->addChild(loose.get());
    stage.frames(1);
    EXPECT_NEAR(loose->getRotation(), 2, 1e-3f);
}

TEST_F(ActionLifecycle, PauseHoldsEveryActionOfTheTargetUntilResume) {
    Node* other = Node::create();
    scene->addChild(other);
    node->runAction(RotateBy::create(1, 60));
    other->runAction(RotateBy::create(1, 60));
    stage.frames(1);
    node->pauseActions();
    // Started while paused: held too.
    node->runAction(engine::MoveBy::create(1, engine::Vec2(60, 0)));
    // Ten frames pass for both nodes, but only the other one turns, from 1 to 11 degrees, so the
    // pause belongs to a single target.
    stage.frames(10);
    EXPECT_NEAR(node->getRotation(), 1, 1e-3f);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_NEAR(other->getRotation(), 11, 1e-3f);
    node->resumeActions();
    stage.frames(1);
    // The turn continues from 1 to 2 degrees, and the move that was started during the pause makes
    // its first step of 60 / 60 = 1 unit.
    EXPECT_NEAR(node->getRotation(), 2, 1e-3f);
    EXPECT_NEAR(node->getPositionX(), 1, 1e-3f);
}

// At the time of the pause the node has no action yet, so the paused state must be remembered for
// a target with nothing running.
TEST_F(ActionLifecycle, PauseBeforeTheFirstActionHoldsItToo) {
    node->pauseActions();
    node->runAction(RotateBy::create(1, 60));
    stage.frames(10);
    EXPECT_EQ(node->getRotation(), 0);
    node->resumeActions();
    stage.frames(1);
    EXPECT_NEAR(node->getRotation(), 1, 1e-3f);
}

TEST_F(ActionLifecycle, StoppingAllActionsEndsAPause) {
    // A paused timeline that is thrown away must not hold the next one.
    node->runAction(RotateBy::create(1, 60));
    node->pauseActions();
    node->stopAllActions();
    node->runAction(RotateBy::create(1, 60));
    // The new turn advances without any call to resumeActions, so stopping has to clear the paused
    // state along with the actions.
    stage.frames(1);
    EXPECT_NEAR(node->getRotation(), 1, 1e-3f);
}

TEST_F(ActionLifecycle, PauseOfADestroyedNodeDoesNotOutliveIt) {
    bool destroyed = false;
    {
        auto* doomed = WatchedNode::create(&destroyed);
        scene->addChild(doomed);
        doomed->pauseActions();
        doomed->removeFromParent();
        // Removal alone need not destroy the node, since the frame's pool can still hold it;
        // running a frame lets the pool drain before the flag is checked.
        stage.frames(1);
    }
    ASSERT_TRUE(destroyed);
    // Whatever node is made next (possibly at the same address) starts unpaused.
    for (int i = 0; i < 8; ++i) {
        Node* fresh = Node::create();
        scene->addChild(fresh);
        fresh->runAction(RotateBy::create(1, 60));
        stage.frames(1);
        EXPECT_NEAR(fresh->getRotation(), 1, 1e-3f);
        fresh->removeFromParent();
    }
}

// One way for a node to remove itself from inside its own action. The factory takes the node
// because the action has to be built anew for each node under test, and the cleanup flag tells the
// tests whether the action should survive the removal.
struct RemovalCase {
    std::string name;
    // Builds the action that removes the node after 0.1 s; `after` runs when anything steps
    // past the removal.
    std::function<engine::Action*(Node* node, std::function<void()> after)> make;
    bool cleanup;
};

engine::FiniteTimeAction* removeBy(bool viaRemoveSelf, bool cleanup, Node* node) {
    if (viaRemoveSelf) return engine::RemoveSelf::create(cleanup);
    // The node is captured as a plain pointer so that the action does not become another owner.
    // The test that expects destruction relies on the parent being the sole one.
    return CallFunc::create([node, cleanup] { node->removeFromParent(cleanup); });
}

// Crosses two ways of removal with cleanup on or off and three action shapes, which gives 12
// cases. Names read like "Sequence/RemoveSelf+cleanup" and appear in the trace of a failure.
std::vector<RemovalCase> removalCases() {
    std::vector<RemovalCase> cases;
    for (bool viaRemoveSelf : {false, true}) {
        for (bool cleanup : {true, false}) {
            const std::string how = std::string(viaRemoveSelf ? "RemoveSelf" : "callback") + (cleanup ? "+cleanup" : "");
            // The factory copies the loop variables, since it is called after the loops have
            // ended. The turn at the end would show up as a changed rotation if the sequence ran
            // on past the removal.
            cases.push_back({"Sequence/" + how,
                             [=](Node* n, std::function<void()> after) {
                                 return Sequence::create(DelayTime::create(0.1f), removeBy(viaRemoveSelf, cleanup, n),
                                                         CallFunc::create(after), RotateBy::create(1, 90));
                             },
                             cleanup});
            // Here the danger is a new round: the endless wrapper must notice the removal and not
            // start the sequence again.
            cases.push_back({"RepeatForever(Sequence)/" + how,
                             [=](Node* n, std::function<void()> after) {
                                 return engine::RepeatForever::create(Sequence::create(
                                     DelayTime::create(0.1f), removeBy(viaRemoveSelf, cleanup, n), CallFunc::create(after)));
                             },
                             cleanup});
            // The delay is 0.2 s but runs at factor 2, so the removal still falls at 0.1 s and the
            // tests can use the same frame counts. Two of the three rounds are still to come at
            // that moment.
            cases.push_back({"Speed(Repeat(Sequence))/" + how,
                             [=](Node* n, std::function<void()> after) {
                                 return engine::Speed::create(
                                     engine::Repeat::create(Sequence::create(DelayTime::create(0.2f),
                                                                             removeBy(viaRemoveSelf, cleanup, n),
                                                                             CallFunc::create(after)),
                                                            3),
                                     2);
                             },
                             cleanup});
        }
    }
    return cases;
}

TEST_F(ActionLifecycle, RemovingTheNodeFromItsOwnSequenceIsSafeWhenOnlyTheParentOwnedIt) {
    for (const auto& c : removalCases()) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        int steppedPast = 0;
        auto* doomed = WatchedNode::create(&destroyed);
        scene->addChild(doomed);
        doomed->runAction(c.make(doomed, [&] { ++steppedPast; }));
        // Five frames make 0.083 s, so the node is still there beside the fixture's own node. The
        // sixth reaches 0.1 s and removes it, leaving one child.
        stage.frames(5);
        EXPECT_EQ(scene->getChildrenCount(), 2u);
        stage.frames(1);
        EXPECT_EQ(scene->getChildrenCount(), 1u);
        EXPECT_TRUE(destroyed);
        // Half a second more would give a surviving action time to step past the removal. The
        // counter is captured by reference, which works because these frames run before it goes
        // out of scope.
        stage.frames(30);
        EXPECT_EQ(steppedPast, 0);
    }
}

TEST_F(ActionLifecycle, RemovingAKeptNodeFromItsOwnSequenceStopsItThere) {
    for (const auto& c : removalCases()) {
        SCOPED_TRACE(c.name);
        int steppedPast = 0;
        // This reference outlives the removal, so the node's parent, actions and rotation can
        // still be read afterwards.
        RefPtr<Node> kept = Node::create();
        scene->addChild(kept.get());
        kept->runAction(c.make(kept.get(), [&] { ++steppedPast; }));
        stage.frames(6);
        EXPECT_EQ(kept->getParent(), nullptr);
        EXPECT_EQ(steppedPast, 0);
        // With cleanup the action is gone; without it, it waits for the node's return.
        EXPECT_EQ(kept->getNumberOfRunningActions(), c.cleanup ? 0u : 1u);
        stage.frames(30);
        EXPECT_EQ(steppedPast, 0);
        EXPECT_EQ(kept->getRotation(), 0);
    }
}

// The removal comes first in the sequence, so frame 1 takes the node off before the callback is
// reached. The sequence must store its position as past the removal; otherwise it would remove the
// node again as soon as it returned.
TEST_F(ActionLifecycle, SequenceRemovedWithoutCleanupResumesAfterTheRemovalOnReturn) {
    int steppedPast = 0;
    RefPtr<Node> kept = Node::create();
    scene->addChild(kept.get());
    kept->runAction(Sequence::create(engine::RemoveSelf::create(false), CallFunc::create([&] { ++steppedPast; })));
    stage.frames(1);
    ASSERT_EQ(kept->getParent(), nullptr);
    scene->addChild(kept.get());
    stage.frames(1);
    // The removal is not repeated: the node stays and the sequence goes on past it.
    EXPECT_EQ(kept->getParent(), scene);
    EXPECT_EQ(steppedPast, 1);
    EXPECT_EQ(kept->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionLifecycle, CallbackThatStopsItsOwnSequenceEndsIt) {
    int steppedPast = 0;
    // Both callbacks take no time and would normally run in the same frame, so the sequence has to
    // notice the stop between two steps, not just at the next frame.
    node->runAction(Sequence::create(CallFunc::create([this] { node->stopAllActions(); }),
                                     CallFunc::create([&] { ++steppedPast; })));
    stage.frames(3);
    EXPECT_EQ(steppedPast, 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionLifecycle, ActionStartedFromACallbackRunsFromTheNextFrame) {
    node->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([this] {
                                         node->runAction(RotateBy::create(1, 60));
                                     })));
    // The callback fires in frame 6 and the sequence ends there. The one action left is the new
    // turn, which gets no share of the frame that started it and so stands at 0 until frame 7.
    stage.frames(6);
    EXPECT_EQ(node->getRotation(), 0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    stage.frames(1);
    EXPECT_NEAR(node->getRotation(), 1, 1e-3f);
}

TEST_F(ActionLifecycle, WrappersKeepTheirInnerActionsAlive) {
    // Nothing but the wrappers holds the inner actions once the frame's pool drains.
    node->runAction(engine::Speed::create(engine::RepeatForever::create(
                                              Sequence::create(RotateBy::create(0.5f, 30), RotateBy::create(0.5f, 30))),
                                          1));
    // 120 frames are 2 s, or two rounds of 30 + 30 degrees, so each inner action is used again
    // well after the frame that created it.
    stage.frames(120);
    EXPECT_NEAR(node->getRotation(), 120, 1e-2f);
}

}  // namespace
