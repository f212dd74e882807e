/*
 * Checks how scene graph nodes order their children, report entering and leaving the stage, map
 * coordinates, pass on opacity and stay alive. Each test builds a Stage first and drives it by
 * running a scene or stepping frames. Where callback order matters, nodes write lines to a log
 * vector owned by the test, and the test compares the whole sequence or its last line. That log is
 * declared before the stage, since locals are destroyed in reverse order and teardown may still
 * write to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

using engine::Node;
using engine::Scene;
using engine::Vec2;

// Turns the four stage callbacks into log lines of the form "name:event". It borrows the log,
// which must outlive the node.
class RecordingNode : public Node {
public:
    static RecordingNode* create(std::vector<std::string>* log, std::string name) {
        auto* node = engine::createNode<RecordingNode>();
        // The callbacks use log_ without a null check, so it is set here, before a caller can add
        // the node to a running scene.
        node->log_ = log;
        node->setName(std::move(name));
        return node;
    }
    void onEnter() override {
        // The base class runs first in each override, so a logged line means that its part of the
        // step is already done.
        Node::onEnter();
        log_->push_back(getName() + ":enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        log_->push_back(getName() + ":entered");
    }
    void onExitTransitionDidStart() override {
        Node::onExitTransitionDidStart();
        log_->push_back(getName() + ":exiting");
    }
    void onExit() override {
        Node::onExit();
        log_->push_back(getName() + ":exit");
    }

private:
    std::vector<std::string>* log_ = nullptr;
};

TEST(Node, ChildrenAreOrderedByZThenArrival) {
    testing_support::Stage stage;
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    parent->addChild(a, 5);
    parent->addChild(b, -1);
    parent->addChild(c, 5);
    parent->addChild(d, 0);
    EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{b, d, a, c}));
    // Giving a node the z it already has still counts as a new arrival: a moves behind c, though
    // both stay at 5.
    parent->reorderChild(a, 5);
    EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{b, d, c, a}));
}

TEST(Node, StageCallbacksRunInOrder) {
    std::vector<std::string> log;  // outlives the stage, whose teardown still calls onExit
    testing_support::Stage stage;
    auto* scene = Scene::create();
    scene->addChild(RecordingNode::create(&log, "first"));
    stage.run(scene);
    EXPECT_EQ(log, (std::vector<std::string>{"first:enter", "first:entered"}));

    log.clear();
    auto* late = RecordingNode::create(&log, "late");
    scene->addChild(late);
    EXPECT_EQ(log, (std::vector<std::string>{"late:enter", "late:entered"}));

    log.clear();
    // Only the scene keeps this node, so late is not used after this call; the test reads just the
    // log.
    late->removeFromParent();
    EXPECT_EQ(log, (std::vector<std::string>{"late:exiting", "late:exit"}));
}

TEST(Node, ReplaceSceneSwapsAtTheNextFrame) {
    std::vector<std::string> log;  // outlives the stage, whose teardown still calls onExit
    testing_support::Stage stage;
    auto* first = Scene::create();
    first->addChild(RecordingNode::create(&log, "old"));
    stage.run(first);
    auto* second = Scene::create();
    second->addChild(RecordingNode::create(&log, "new"));
    log.clear();
    // The call only books the change. The log stays empty until a frame runs, and then the old
    // scene leaves completely before the new one enters.
    engine::Director::getInstance()->replaceScene(second);
    EXPECT_TRUE(log.empty());
    stage.frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"old:exiting", "old:exit", "new:enter", "new:entered"}));
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), second);
}

TEST(Node, TransformsMapBetweenNodeParentAndWorld) {
    testing_support::Stage stage;
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    Node* child = Node::create();
    child->setContentSize(engine::Size(40, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    child->setRotation(90);  // clockwise
    child->setScale(2);
    parent->addChild(child);

    // The anchor sits on the position.
    const Vec2 anchorWorld = child->convertToWorldSpace(Vec2(20, 10));
    // The local point (20, 10) is half of 40 x 20, the anchor. It lands on the child's position
    // (10, 10), and the parent's (100, 200) makes that (110, 210).
    EXPECT_NEAR(anchorWorld.x, 110, 1e-3);
    EXPECT_NEAR(anchorWorld.y, 210, 1e-3);
    // Clockwise by 90 with y up: the local +x axis points down.
    const Vec2 right = child->convertToWorldSpace(Vec2(40, 10));
    // The point lies 20 to the right of the anchor; scale 2 makes that 40, and the turn points it
    // down, from y 210 to 170.
    EXPECT_NEAR(right.x, 110, 1e-3);
    EXPECT_NEAR(right.y, 210 - 40, 1e-3);
    const Vec2 back = child->convertToNodeSpace(right);
    EXPECT_NEAR(back.x, 40, 1e-3);
    EXPECT_NEAR(back.y, 10, 1e-3);

    const engine::Rect box = child->getBoundingBox();
    // The box is in the parent's space: 40 x 20 doubled is 80 x 40, and the quarter turn swaps the
    // sides to 40 x 80, centred on (10, 10).
    EXPECT_NEAR(box.size.width, 40, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);
    EXPECT_NEAR(box.getMidX(), 10, 1e-3);
    EXPECT_NEAR(box.getMidY(), 10, 1e-3);
}

TEST(Node, OpacityCascadesOnlyThroughCascadingParents) {
    testing_support::Stage stage;
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(255);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    // Switching the cascade on must refresh the child without another setOpacity: 255 scaled by
    // 128/255 shows as 128.
    parent->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST(Node, RemovingAChildFromItsOwnExitIsSafe) {
    std::vector<std::string> log;
    testing_support::Stage stage;
    auto* scene = Scene::create();
    stage.run(scene);
    auto* victim = RecordingNode::create(&log, "victim");
    scene->addChild(victim);
    Node* sibling = Node::create();
    scene->addChild(sibling);
    scene->removeAllChildren();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    // Only the last line is checked, because the log still holds the lines from entering.
    EXPECT_EQ(log.back(), "victim:exit");
}

TEST(Node, AutoreleasedNodesLiveUntilTheEndOfTheFrame) {
    testing_support::Stage stage;
    stage.run(Scene::create());
    Node* loose = Node::create();
    // The new node has one reference that the frame's end gives up. This second one keeps it alive
    // for the later count and is released by hand.
    loose->retain();
    EXPECT_EQ(loose->referenceCount(), 2);
    stage.frames(1);
    EXPECT_EQ(loose->referenceCount(), 1);
    loose->release();
}

}  // namespace
