/*
 * Checks which touch listeners are asked about a touch, in which order, and who hears the rest of
 * it. A began event goes from the topmost node down until a listener both claims and swallows it;
 * moves, ends and cancels then go to the claimers. The fixture puts a scene on a stage and builds
 * listeners that write "name:phase" into calls_, so most tests compare one list. Several tests
 * remove nodes or listeners from inside a callback and first run a frame, so that the pool no
 * longer keeps those objects alive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::Event;
using engine::EventDispatcher;
using engine::EventListenerTouchOneByOne;
using engine::Node;
using engine::RefPtr;
using engine::Scene;
using engine::Touch;
using engine::Vec2;

using Calls = std::vector<std::string>;

// Has the signature that ReachCase::place needs, so it can stand in that table by name.
Node* onScene(Scene* scene) {
    Node* node = Node::create();
    scene->addChild(node);
    return node;
}

// Reports its own destruction through a flag owned by the test. The flag must outlive the node,
// since the destructor writes to it.
class TrackedNode : public Node {
public:
    static TrackedNode* create(bool* destroyed) {
        TrackedNode* node = engine::createNode<TrackedNode>();
        node->destroyed_ = destroyed;
        return node;
    }
    ~TrackedNode() override {
        if (destroyed_) *destroyed_ = true;
    }

private:
    bool* destroyed_ = nullptr;
};

// A scene on stage, and listeners that write "name:phase" into one list of calls.
class TouchDispatch : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with an empty scene that is already running.
    void SetUp() override {
        scene_ = Scene::create();
        stage_.run(scene_);
    }

    static EventDispatcher& dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // Builds a listener without registering it. claims is what onTouchBegan returns, and so
    // decides whether the later phases arrive; swallows matters only together with a claim. The
    // callbacks hold the fixture by pointer and the name by value.
    EventListenerTouchOneByOne* makeListener(const std::string& name, bool claims, bool swallows) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallows);
        listener->onTouchBegan = [this, name, claims](Touch*, Event*) {
            calls_.push_back(name + ":began");
            return claims;
        };
        listener->onTouchMoved = [this, name](Touch*, Event*) { calls_.push_back(name + ":moved"); };
        listener->onTouchEnded = [this, name](Touch*, Event*) { calls_.push_back(name + ":ended"); };
        listener->onTouchCancelled = [this, name](Touch*, Event*) { calls_.push_back(name + ":cancelled"); };
        return listener;
    }

    // Ties the listener to the node's place in the scene graph. By default it neither claims nor
    // swallows, so it records that it was asked and lets the touch go on.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, bool claims = false,
                                       bool swallows = false) {
        EventListenerTouchOneByOne* listener = makeListener(name, claims, swallows);
        dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
        return listener;
    }

    Node* addNode(Node* parent, int z) {
        Node* node = Node::create();
        parent->addChild(node, z);
        return node;
    }

    testing_support::Stage stage_;
    // A plain pointer; the test itself takes no hold on the scene.
    Scene* scene_ = nullptr;
    Calls calls_;
};

// A parent must stand earlier in the list than its children, because it is looked up by name among
// the nodes made so far and at() throws when it is missing.
struct Placement {
    std::string name;
    std::string parent;  // empty: the scene
    int z;
};

struct OrderCase {
    const char* what;
    std::vector<Placement> nodes;
    Calls expected;
};

// Touch order is the reverse of drawing order. In the last case low is drawn first, then y, high
// and x, so x is asked first; y's z of 100 counts only among the children of low and cannot lift
// it above high.
TEST_F(TouchDispatch, AsksTheNodeDrawnLastFirst) {
    const OrderCase cases[] = {
        {"same z: the later arrival is on top",
         {{"a", "", 0}, {"b", "", 0}, {"c", "", 0}},
         {"c:began", "b:began", "a:began"}},
        {"higher z is on top whatever the arrival",
         {{"a", "", 2}, {"b", "", -1}, {"c", "", 1}, {"d", "", 0}},
         {"a:began", "c:began", "d:began", "b:began"}},
        {"children with negative z are drawn under their parent, the others over it",
         {{"p", "", 0}, {"q", "p", 1}, {"n", "p", -1}, {"m", "p", 0}},
         {"q:began", "m:began", "p:began", "n:began"}},
        {"z is local to the parent",
         {{"high", "", 1}, {"x", "high", 0}, {"low", "", 0}, {"y", "low", 100}},
         {"x:began", "high:began", "y:began", "low:began"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the earlier case's nodes off the scene, so their listeners are no longer asked
        // even if the pool still holds the nodes.
        scene_->removeAllChildren();
        calls_.clear();
        std::map<std::string, Node*> nodes;
        for (const Placement& p : c.nodes) {
            Node* parent = p.parent.empty() ? scene_ : nodes.at(p.parent);
            nodes[p.name] = addNode(parent, p.z);
            listen(nodes[p.name], p.name);
        }
        // No listener here claims, so the tap reaches all of them and leaves just the began
        // entries.
        stage_.tap(Vec2(100, 100));
        EXPECT_EQ(calls_, c.expected);
    }
}

TEST_F(TouchDispatch, OrderFollowsAReorderMadeAfterRegistration) {
    Node* a = addNode(scene_, 0);
    Node* b = addNode(scene_, 0);
    listen(a, "a");
    listen(b, "b");
    stage_.tap(Vec2(1, 1));
    // At equal z the later b is on top in the first tap. With z 5 a comes first in the second, so
    // the order must not stay as it was at registration.
    scene_->reorderChild(a, 5);
    stage_.tap(Vec2(1, 1));
    EXPECT_EQ(calls_, (Calls{"b:began", "a:began", "a:began", "b:began"}));
}

// Negative priorities come before the scene graph, and zero and positive ones after it, each group
// in rising order. Priority 0 is therefore asked after every node: f-5, f-1, the nodes, then f0,
// f1, f3.
TEST_F(TouchDispatch, FixedPrioritiesGoAroundTheSceneGraphAndSeveralOnANodeLatestFirst) {
    Node* a = addNode(scene_, 0);
    Node* b = addNode(scene_, 1);
    const std::pair<const char*, int> fixed[] = {{"f3", 3}, {"f-1", -1}, {"f0", 0}, {"f-5", -5}, {"f1", 1}};
    // Registered out of order, so the expected list cannot come from the order of arrival.
    for (const auto& [name, priority] : fixed) {
        dispatcher().addEventListenerWithFixedPriority(makeListener(name, false, false), priority);
    }
    listen(a, "a");
    listen(b, "b-first");
    listen(b, "b-second");
    stage_.tap(Vec2(1, 1));
    EXPECT_EQ(calls_, (Calls{"f-5:began", "f-1:began", "b-second:began", "b-first:began", "a:began", "f0:began",
                             "f1:began", "f3:began"}));
}

// The claim and swallow settings of two listeners, one above the other. The bottom one never
// swallows, as nothing lies below it.
struct ClaimCase {
    const char* what;
    bool topClaims;
    bool topSwallows;
    bool bottomClaims;
    Calls expected;
};

TEST_F(TouchDispatch, MovesAndEndsGoOnlyToTheClaimersInClaimOrder) {
    const ClaimCase cases[] = {
        {"a swallowing claimer keeps the touch", true, true, true, {"top:began", "top:moved", "top:ended"}},
        {"a non-swallowing claimer lets it go on",
         true,
         false,
         true,
         {"top:began", "bottom:began", "top:moved", "bottom:moved", "top:ended", "bottom:ended"}},
        {"only the one that claimed hears the rest",
         true,
         false,
         false,
         {"top:began", "bottom:began", "top:moved", "top:ended"}},
        {"swallowing means nothing without a claim",
         false,
         true,
         true,
         {"top:began", "bottom:began", "bottom:moved", "bottom:ended"}},
        {"nobody claims", false, false, false, {"top:began", "bottom:began"}},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Nodes of earlier cases stay on the scene but lose their listeners here, so they add no
        // calls to this case.
        dispatcher().removeAllEventListeners();
        calls_.clear();
        listen(addNode(scene_, 0), "bottom", c.bottomClaims);
        listen(addNode(scene_, 1), "top", c.topClaims, c.topSwallows);
        // Down, move and up are sent one by one because the table also expects a moved phase. In
        // the first case bottom would claim, yet it is not even asked, since top swallows.
        stage_.touchDown(Vec2(5, 5));
        stage_.touchMove(Vec2(6, 6));
        stage_.touchUp(Vec2(7, 7));
        EXPECT_EQ(calls_, c.expected);
    }
}

TEST_F(TouchDispatch, CancelGoesToTheClaimersAndEndsTheTouch) {
    listen(addNode(scene_, 0), "bottom", false);
    listen(addNode(scene_, 1), "top", true);
    stage_.touchDown(Vec2(5, 5));
    // Id 0 is the one the stage uses for its touches, so this cancels the touch just begun. The
    // move and the up that follow find no live touch and reach nobody; bottom did not claim, so it
    // hears no cancel either.
    dispatcher().touchCancelled(0, Vec2(5, 5));
    stage_.touchMove(Vec2(6, 6));
    stage_.touchUp(Vec2(6, 6));
    EXPECT_EQ(calls_, (Calls{"top:began", "bottom:began", "top:cancelled"}));
}

TEST_F(TouchDispatch, ANewTouchWithALiveIdCancelsTheOldOne) {
    listen(addNode(scene_, 0), "a", true);
    stage_.touchDown(Vec2(5, 5));
    // The same id goes down again without an up. The claimer gets its cancel before the new began,
    // so it never has two open touches under one id, and the up ends the second one.
    stage_.touchDown(Vec2(9, 9));
    stage_.touchUp(Vec2(9, 9));
    EXPECT_EQ(calls_, (Calls{"a:began", "a:cancelled", "a:began", "a:ended"}));
    EXPECT_TRUE(stage_.logged("EventDispatcher: touch 0 began twice; the first one is cancelled"));
}

// The previous location trails by one event and equals the location at the start. The up at (15,
// 30) therefore reports (15, 20) as previous, while the start location stays at (10, 20) to the
// end.
TEST_F(TouchDispatch, TheTouchCarriesItsLocations) {
    std::vector<std::pair<Vec2, Vec2>> seen;  // location, previous
    Vec2 start;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* t, Event*) {
        seen.emplace_back(t->getLocation(), t->getPreviousLocation());
        return true;
    };
    listener->onTouchMoved = [&](Touch* t, Event*) { seen.emplace_back(t->getLocation(), t->getPreviousLocation()); };
    listener->onTouchEnded = [&](Touch* t, Event*) {
        seen.emplace_back(t->getLocation(), t->getPreviousLocation());
        start = t->getStartLocation();
    };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, addNode(scene_, 0));
    stage_.touchDown(Vec2(10, 20));
    stage_.touchMove(Vec2(15, 20));
    stage_.touchUp(Vec2(15, 30));
    const std::vector<std::pair<Vec2, Vec2>> expected = {
        {Vec2(10, 20), Vec2(10, 20)}, {Vec2(15, 20), Vec2(10, 20)}, {Vec2(15, 30), Vec2(15, 20)}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(start, Vec2(10, 20));
}

// Chooses whether the test keeps its own reference to the node that gets removed.
struct RemovalCase {
    const char* what;
    bool keepNodeAlive;
};

// The middle node's later listener (asked first) takes its own node off the scene and claims
// without swallowing: the node's other listener must not be asked, the bottom one must, and the
// removed claimer hears nothing more.
TEST_F(TouchDispatch, AListenerThatRemovesItsOwnNodeLetsTheTouchGoOnDown) {
    const RemovalCase cases[] = {{"the node is destroyed", false}, {"the node is kept but off stage", true}};
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher().removeAllEventListeners();
        scene_->removeAllChildren();
        calls_.clear();
        // Declared before keeper, so that at the end of the round the kept node is released while
        // the flag still exists.
        bool destroyed = false;
        listen(addNode(scene_, 0), "bottom", true);
        Node* middle = TrackedNode::create(&destroyed);
        scene_->addChild(middle, 1);
        // Claims if asked, so a call to it would show up in the list; it belongs to the same node
        // and must be passed over once that node has left the scene.
        listen(middle, "middle-first", true);
        RefPtr<Node> keeper;
        if (c.keepNodeAlive) keeper = middle;
        auto* remover = EventListenerTouchOneByOne::create();
        remover->onTouchBegan = [this, middle](Touch*, Event*) {
            calls_.push_back("middle-second:began");
            // When the scene is the only owner, this destroys the node in the middle of its own
            // listener's call.
            middle->removeFromParent();
            // The claim comes from a listener whose node is already gone, so it must not lead to
            // an ended call later.
            return true;
        };
        remover->onTouchEnded = [this](Touch*, Event*) { calls_.push_back("middle-second:ended"); };
        dispatcher().addEventListenerWithSceneGraphPriority(remover, middle);
        stage_.frames(1);  // the pool lets go, so only the scene holds the middle node

        stage_.touchDown(Vec2(1, 1));
        stage_.touchUp(Vec2(1, 1));

        // The bottom listener claims too, which shows that the touch went on to it and stayed
        // alive until its end.
        EXPECT_EQ(calls_, (Calls{"middle-second:began", "bottom:began", "bottom:ended"}));
        EXPECT_EQ(destroyed, !c.keepNodeAlive);
        // A kept node keeps both of its listeners registered, which makes three with the bottom
        // one. A destroyed node takes them along and leaves one.
        EXPECT_EQ(dispatcher().listenerCount(), c.keepNodeAlive ? 3u : 1u);
    }
}

TEST_F(TouchDispatch, AListenerRemovedByAnotherDuringTheTouchIsNotAsked) {
    EventListenerTouchOneByOne* bottom = listen(addNode(scene_, 0), "bottom");
    auto* top = EventListenerTouchOneByOne::create();
    top->onTouchBegan = [&](Touch*, Event*) {
        calls_.push_back("top:began");
        dispatcher().removeEventListener(bottom);
        dispatcher().removeEventListener(top);
        // Without a claim the touch would go on to bottom, so its silence comes from the removal
        // alone.
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(top, addNode(scene_, 1));
    stage_.frames(1);  // the dispatcher holds the listeners alone
    stage_.tap(Vec2(1, 1));
    stage_.tap(Vec2(1, 1));
    // The second tap adds nothing, because both listeners are gone by then.
    EXPECT_EQ(calls_, (Calls{"top:began"}));
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(TouchDispatch, AClaimerThatRemovesItsNodeWhileMovingHearsNoEnd) {
    Node* node = addNode(scene_, 0);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchMoved = [&](Touch*, Event*) {
        calls_.push_back("moved");
        // The scene is the node's last owner by now, so this frees the node during a move that its
        // own listener has claimed. The second move and the up must then find no claimer.
        node->removeFromParent();
    };
    listener->onTouchEnded = [&](Touch*, Event*) { calls_.push_back("ended"); };
    dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    stage_.frames(1);
    stage_.touchDown(Vec2(1, 1));
    stage_.touchMove(Vec2(2, 2));
    stage_.touchMove(Vec2(3, 3));
    stage_.touchUp(Vec2(3, 3));
    EXPECT_EQ(calls_, (Calls{"moved"}));
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

// place builds the node and returns it; asked tells whether a tap should reach its listener.
struct ReachCase {
    const char* what;
    std::function<Node*(Scene*)> place;
    bool disabled;
    bool asked;
};

// Being on the running scene is what counts, directly or through parents such as a layer. An
// invisible node is still asked, so hiding one does not stop its touches; a listener has to be
// disabled for that.
TEST_F(TouchDispatch, OnlyEnabledListenersOfRunningNodesInTheRunningSceneAreAsked) {
    const ReachCase cases[] = {
        {"on the running scene", onScene, false, true},
        {"invisible",
         [](Scene* s) {
             Node* n = Node::create();
             n->setVisible(false);
             s->addChild(n);
             return n;
         },
         false, true},
        {"disabled", onScene, true, false},
        {"never added", [](Scene*) { return Node::create(); }, false, false},
        {"under a parent that is not on stage",
         [](Scene*) {
             Node* parent = Node::create();
             Node* child = Node::create();
             parent->addChild(child);
             return child;
         },
         false, false},
        {"taken off the scene (the pool still holds it)",
         [](Scene* s) {
             Node* n = Node::create();
             s->addChild(n);
             n->removeFromParent();
             return n;
         },
         false, false},
        {"under a layer on the running scene",
         [](Scene* s) {
             auto* layer = engine::Layer::create();
             s->addChild(layer);
             Node* n = Node::create();
             layer->addChild(n);
             return n;
         },
         false, true},
    };
    for (const ReachCase& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher().removeAllEventListeners();
        calls_.clear();
        // A node that was never added to the scene has no other owner than the pool, so the
        // listener is attached right away, before a frame can release the node. The listener
        // claims, so a tap that reaches it leaves began and ended.
        EventListenerTouchOneByOne* listener = listen(c.place(scene_), "n", true);
        listener->setEnabled(!c.disabled);
        stage_.tap(Vec2(1, 1));
        EXPECT_EQ(calls_, (c.asked ? Calls{"n:began", "n:ended"} : Calls{}));
    }
}

TEST_F(TouchDispatch, ARunningNodeOutsideTheRunningSceneIsNotAsked) {
    Scene* other = Scene::create();
    Node* node = addNode(other, 0);
    // Entered by hand, which makes its nodes running although the stage runs another scene. This
    // separates the two conditions: running alone is not enough.
    other->onEnter();
    ASSERT_TRUE(node->isRunning());
    listen(node, "other");
    listen(addNode(scene_, 0), "here");
    stage_.tap(Vec2(1, 1));
    // Pairs with the onEnter above, so the scene is not left running when the test ends.
    other->onExit();
    EXPECT_EQ(calls_, (Calls{"here:began"}));
}

TEST_F(TouchDispatch, AListenerAddedDuringATouchTakesTheNextOne) {
    Node* bottom = addNode(scene_, 0);
    Node* top = addNode(scene_, 1);
    listen(bottom, "bottom");
    // Lets the callback add its listeners once; otherwise the second tap would add another pair.
    bool added = false;
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [&](Touch*, Event*) {
        calls_.push_back("adder:began");
        if (!added) {
            added = true;
            // One new listener would come below the adder and one above it, so neither position
            // lets it join a touch already under way. On the shared bottom node the later one
            // comes first, hence new-below before bottom in the second tap.
            listen(bottom, "new-below");
            listen(addNode(scene_, 2), "new-above");
        }
        return false;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(adder, top);
    stage_.tap(Vec2(1, 1));
    EXPECT_EQ(calls_, (Calls{"adder:began", "bottom:began"}));
    calls_.clear();
    stage_.tap(Vec2(1, 1));
    EXPECT_EQ(calls_, (Calls{"new-above:began", "adder:began", "new-below:began", "bottom:began"}));
}

TEST_F(TouchDispatch, ADestroyedNodeTakesItsListenersAlong) {
    bool destroyed = false;
    Node* node = TrackedNode::create(&destroyed);
    scene_->addChild(node);
    // This reference keeps the listener itself alive after its node is gone, so isRegistered() can
    // still be called on it.
    RefPtr<EventListenerTouchOneByOne> listener = listen(node, "gone", true);
    // Lets the pool release the node, so that removing it from its parent destroys it at once.
    stage_.frames(1);
    ASSERT_EQ(dispatcher().listenerCount(), 1u);
    node->removeFromParent();
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
    EXPECT_FALSE(listener->isRegistered());
    stage_.tap(Vec2(1, 1));
    EXPECT_TRUE(calls_.empty());
}

TEST_F(TouchDispatch, AListenerIsAddedOnlyOnce) {
    Node* node = addNode(scene_, 0);
    EventListenerTouchOneByOne* listener = listen(node, "a");
    dispatcher().addEventListenerWithSceneGraphPriority(listener, node);
    // Neither a second node registration nor a fixed one counts: the listener keeps its first
    // place and is called once per touch.
    dispatcher().addEventListenerWithFixedPriority(listener, -1);
    stage_.tap(Vec2(1, 1));
    EXPECT_EQ(calls_, (Calls{"a:began"}));
    EXPECT_EQ(dispatcher().listenerCount(), 1u);
    EXPECT_TRUE(stage_.logged("EventDispatcher: listener added twice; the second time is ignored"));
}

TEST(TouchDispatchWithoutScene, OnlyFixedPriorityListenersHearAndNothingBreaks) {
    testing_support::Stage stage;
    EventDispatcher& dispatcher = Director::getInstance()->getEventDispatcher();
    Calls calls;
    auto* orphan = EventListenerTouchOneByOne::create();
    orphan->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("orphan");
        return true;
    };
    // This node is never added anywhere, so its listener must stay silent even though it would
    // claim.
    dispatcher.addEventListenerWithSceneGraphPriority(orphan, Node::create());
    auto* fixed = EventListenerTouchOneByOne::create();
    fixed->onTouchBegan = [&](Touch*, Event*) {
        calls.push_back("fixed:began");
        return true;
    };
    fixed->onTouchEnded = [&](Touch*, Event*) { calls.push_back("fixed:ended"); };
    dispatcher.addEventListenerWithFixedPriority(fixed, 1);

    // No touch with id 3 has begun, so its move and end are ignored and not given to a listener.
    dispatcher.touchMoved(3, Vec2(1, 1));
    dispatcher.touchEnded(3, Vec2(1, 1));
    stage.tap(Vec2(1, 1));
    // Frames must also pass without trouble while no scene is running.
    stage.frames(2);
    EXPECT_EQ(calls, (Calls{"fixed:began", "fixed:ended"}));
}

// At 60 frames a second, 0.05 s is three frames, so the 300 units split into steps of 100 and the
// moves land at x 200, 300 and 400.
TEST(StageTouches, ASwipeMovesOncePerFrameAndEndsAtItsTarget) {
    testing_support::Stage stage;
    Scene* scene = Scene::create();
    stage.run(scene);
    Director* director = Director::getInstance();
    std::vector<Vec2> moves;
    std::vector<unsigned long> moveFrames;
    Vec2 ended;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    listener->onTouchMoved = [&](Touch* t, Event*) {
        moves.push_back(t->getLocation());
        moveFrames.push_back(director->getTotalFrames());
    };
    listener->onTouchEnded = [&](Touch* t, Event*) { ended = t->getLocation(); };
    director->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, scene);

    const unsigned long before = director->getTotalFrames();
    stage.swipe(Vec2(100, 200), Vec2(400, 200), 0.05f);

    ASSERT_EQ(moves.size(), 3u);
    // The frame number is taken inside each callback, which shows one move in each frame from the
    // first one on, and not several in one frame.
    EXPECT_EQ(moveFrames, (std::vector<unsigned long>{before + 1, before + 2, before + 3}));
    EXPECT_NEAR(moves[0].x, 200, 1e-3);
    EXPECT_NEAR(moves[1].x, 300, 1e-3);
    // Compared exactly, unlike the steps before: the last move must land on the target itself,
    // without rounding left over from the steps.
    EXPECT_EQ(moves[2], Vec2(400, 200));
    EXPECT_EQ(ended, Vec2(400, 200));
}

}  // namespace
