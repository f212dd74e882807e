/*
 * A clipping node is checked from two sides: how it owns and runs its stencil, and which pixels of
 * its children get through. The lifetime tests watch isRunning(), a scheduled tick counter and a
 * flag set by a destructor while the node enters and leaves a running scene. The drawing test
 * renders a red cover through different stencils and reads single pixels back. The stencil is not
 * added as a child, so it can start, stop and be freed only through the clipping node.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/base/View.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

using engine::AffineTransform;
using engine::ClippingNode;
using engine::Color4B;
using engine::Director;
using engine::Node;
using engine::Rect;
using engine::RefPtr;
using engine::Renderer;
using engine::Scene;
using engine::Size;
using engine::Vec2;
using testing_support::Stage;

// Paints its content rectangle in one colour and reports its destruction.
class Fill : public Node {
public:
    // `destroyed` is written from the destructor, so the bool it points to has to outlive the
    // node. Left null, nothing is reported.
    static Fill* create(Size size, Color4B color, bool* destroyed = nullptr) {
        Fill* fill = engine::createNode<Fill>();
        fill->setContentSize(size);
        fill->color_ = color;
        fill->destroyed_ = destroyed;
        return fill;
    }
    ~Fill() override {
        if (destroyed_) *destroyed_ = true;
    }
    // The rectangle is given in the node's own coordinates and the transform places it, so
    // position and parents take effect without being read here.
    void draw(Renderer& renderer, const AffineTransform& transform) override {
        const Size size = getContentSize();
        renderer.fillRect(transform, Rect(0, 0, size.width, size.height), color_);
    }

private:
    Color4B color_;
    // Null by default, which the destructor tests before writing.
    bool* destroyed_ = nullptr;
};

// The scene is already running when a test begins, so adding a node to it starts that node at
// once.
class ClippingNodeStage : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = Scene::create();
        stage_.run(scene_);
    }

    Stage stage_;
    Scene* scene_ = nullptr;
};

TEST_F(ClippingNodeStage, TheStencilIsRetainedAndRunsWithTheClippingNode) {
    bool destroyed = false;
    Fill* stencil = Fill::create(Size(10, 10), Color4B{255, 255, 255, 255}, &destroyed);
    int ticks = 0;
    // The counter shows whether scheduled work really runs, which isRunning() alone would not
    // prove.
    stencil->schedule([&ticks](float) { ++ticks; }, "tick");
    RefPtr<ClippingNode> clip(ClippingNode::create(stencil));
    stage_.frames(2);  // the pool lets go of the stencil: only the clipping node holds it
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(clip->getStencil(), stencil);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_EQ(ticks, 0);

    scene_->addChild(clip.get());
    EXPECT_TRUE(stencil->isRunning());
    stage_.frames(3);
    EXPECT_EQ(ticks, 3);

    // Removal without cleanup keeps the stencil's schedule in place, so the count standing at 3 is
    // due to the stencil being stopped with its owner.
    clip->removeFromParent(false);
    EXPECT_FALSE(stencil->isRunning());
    stage_.frames(3);
    EXPECT_EQ(ticks, 3);

    // Dropping the last reference frees the clipping node, which has to give up its stencil in
    // turn. A leaked reference would leave the flag false.
    clip = RefPtr<ClippingNode>();
    EXPECT_TRUE(destroyed);
}

TEST_F(ClippingNodeStage, ReplacingTheStencilMovesTheStageToTheNewOne) {
    ClippingNode* clip = ClippingNode::create();
    // The node is running before it has any stencil, so setStencil() itself has to start the new
    // one and stop the old one; no scene change will do it.
    scene_->addChild(clip);
    // Held by the test so that isRunning() can still be asked after the clipping node has let a
    // stencil go.
    RefPtr<Node> first(Node::create());
    RefPtr<Node> second(Node::create());
    clip->setStencil(first.get());
    EXPECT_TRUE(first->isRunning());
    clip->setStencil(second.get());
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    clip->setStencil(nullptr);
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(clip->getStencil(), nullptr);
}

TEST_F(ClippingNodeStage, TheAlphaThresholdStaysWithinZeroAndOne) {
    struct Case {
        float input;
        float kept;
        bool logged;
    };
    // In order: NaN keeps what the row before left.
    const Case cases[] = {{0.05f, 0.05f, false}, {1.5f, 1, true}, {-0.2f, 0, true}, {NAN, 0, true}};
    // One node serves the whole table, so a rejected value can be seen to leave the earlier one in
    // place: the -0.2 row ends at 0 and NaN keeps that 0.
    ClippingNode* clip = ClippingNode::create();
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        stage_.clearLog();
        clip->setAlphaThreshold(c.input);
        EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), c.kept);
        EXPECT_EQ(!stage_.logLines().empty(), c.logged);
    }
}

TEST_F(ClippingNodeStage, ChildrenShowOnlyWhereTheStencilDecides) {
    struct Case {
        const char* name;
        bool hasStencil;
        std::uint8_t stencilAlpha;
        float threshold;
        bool inverted;
        bool redInside;  // inside the stencil's square
        bool redOutside;
    };
    // An alpha of 100 is about 0.39 of 255, so it fails a threshold of 0.5 and passes 0.05. A
    // stencil that fails, or none at all, lets nothing through, and inverting that result shows
    // the children everywhere.
    const Case cases[] = {
        {"plain", true, 255, 1, false, true, false},
        {"inverted", true, 255, 1, true, false, true},
        {"faint stencil under the threshold", true, 100, 0.5f, false, false, false},
        {"faint stencil over the threshold", true, 100, 0.05f, false, true, false},
        {"faint stencil, inverted", true, 100, 0.5f, true, true, true},
        {"no stencil", false, 0, 1, false, false, false},
        {"no stencil, inverted", false, 0, 1, true, true, true},
    };
    Renderer& renderer = Director::getInstance()->getRenderer();
    const engine::View* screen = Director::getInstance()->getView();
    // Compares with fully opaque red, so a cover blended with the background does not count. The
    // view converts the point because frame pixels need not match design units.
    auto red = [&](Vec2 design) {
        const Vec2 p = screen->designToFrame(design);
        return renderer.framePixel(static_cast<int>(p.x), static_cast<int>(p.y)) == 0xffff0000u;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the clipping node of the row before, whose cover would otherwise still be
        // drawn.
        scene_->removeAllChildren();
        ClippingNode* clip = ClippingNode::create();
        clip->setPosition(Vec2(100, 100));
        if (c.hasStencil) {
            Fill* stencil = Fill::create(Size(100, 100), Color4B{255, 255, 255, c.stencilAlpha});
            stencil->setPosition(Vec2(100, 100));  // the square (200, 200)-(300, 300) on screen
            clip->setStencil(stencil);
        }
        clip->setAlphaThreshold(c.threshold);
        clip->setInverted(c.inverted);
        Fill* cover = Fill::create(Size(768, 1366), Color4B{255, 0, 0, 255});
        // Cancels the clipping node's own offset of (100, 100), so the cover fills the screen from
        // its origin and a missing red pixel can only be due to clipping.
        cover->setPosition(Vec2(-100, -100));
        clip->addChild(cover);
        scene_->addChild(clip);
        renderer.render(*scene_);
        // One point lies inside the square and two outside it, one just to its left and one far
        // away. The far point catches clipping that is right only near the stencil.
        EXPECT_EQ(red(Vec2(250, 250)), c.redInside);
        EXPECT_EQ(red(Vec2(150, 250)), c.redOutside);
        EXPECT_EQ(red(Vec2(600, 1000)), c.redOutside);
    }
}

}  // namespace
