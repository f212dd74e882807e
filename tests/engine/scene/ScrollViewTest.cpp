/*
 * Drives a scroll view with simulated touches and frames and checks its content offset, its
 * clipping and its scroll bar. The fixture puts one view in a layer of a running scene, and tests
 * change that view, send touches through the stage and read the offset back. The y axis points up,
 * so the offset is negative at the content's top and 0 at its bottom, and an upward drag raises
 * it. Timed scrolls and glides advance with the stage's frames, while the pixel tests render the
 * scene directly. Tables of cases reuse one view, so each case first puts it back to a known
 * position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "support/Stage.h"

namespace {

using engine::AffineTransform;
using engine::Color4B;
using engine::Director;
using engine::Event;
using engine::EventListenerTouchOneByOne;
using engine::Layer;
using engine::Node;
using engine::Rect;
using engine::Renderer;
using engine::Scene;
using engine::ScrollView;
using engine::Size;
using engine::Touch;
using engine::Vec2;
using testing_support::Stage;
using Direction = ScrollView::Direction;

constexpr float kTolerance = 0.01f;

// Paints its content rectangle in one colour, so that clipping shows in the frame.
class Fill : public Node {
public:
    static Fill* create(Size size, Color4B color) {
        Fill* fill = engine::createNode<Fill>();
        fill->setContentSize(size);
        fill->color_ = color;
        return fill;
    }
    // The rectangle is drawn in the node's own space and placed by the transform, so it follows
    // the container as that scrolls.
    void draw(Renderer& renderer, const AffineTransform& transform) override {
        const Size size = getContentSize();
        renderer.fillRect(transform, Rect(0, 0, size.width, size.height), color_);
    }

private:
    Color4B color_;
};

// A 400 x 300 view at (100, 200) of a 400 x 1000 container inside a layer: at the start the
// container's top is at the view's top, so the vertical offset is 300 - 1000 = -700.
class ScrollViewTouch : public ::testing::Test {
public:
    void SetUp() override {
        scene_ = Scene::create();
        parent_ = Layer::create();
        scene_->addChild(parent_);
        view_ = ScrollView::create(Size(400, 300));
        view_->setPosition(Vec2(100, 200));
        view_->setInnerContainerSize(Size(400, 1000));
        // With inertia off the offset stays where a drag leaves it, which lets tests compare exact
        // distances. The tests about gliding switch it on themselves.
        view_->setInertiaScrollEnabled(false);
        parent_->addChild(view_);
        stage_.run(scene_);
    }

    // Down in the view's middle, moves over four frames, then (before lifting) the offset change.
    Vec2 drag(Vec2 by) {
        const Vec2 start(300, 350);
        const Vec2 before = view_->getContentOffset();
        stage_.touchDown(start);
        for (int i = 1; i <= 4; ++i) {
            stage_.frames(1);
            // For a drag by (0, 100) the touch goes through y 375, 400, 425 and 450, with a frame
            // before each move, so the view sees a steady movement and not one jump.
            stage_.touchMove(start + by * (static_cast<float>(i) / 4));
        }
        const Vec2 moved = view_->getContentOffset() - before;
        stage_.touchUp(start + by);
        return moved;
    }

    Stage stage_;
    Scene* scene_ = nullptr;
    Layer* parent_ = nullptr;
    ScrollView* view_ = nullptr;
};

TEST_F(ScrollViewTouch, StartsWithTheContainerTopAtTheViewTop) {
    EXPECT_EQ(view_->getContentOffset(), Vec2(0, -700));
    EXPECT_EQ(view_->getMinContainerOffset(), Vec2(0, -700));
    view_->setInnerContainerSize(Size(400, 2000));
    // The new offset is 300 - 2000 = -1700: a taller container grows downwards and its top stays
    // in place.
    EXPECT_EQ(view_->getContentOffset(), Vec2(0, -1700));
    view_->setViewSize(Size(400, 500));  // the top stays at the top
    // Here it is 500 - 2000 = -1500.
    EXPECT_EQ(view_->getContentOffset(), Vec2(0, -1500));
    view_->setInnerContainerSize(Size(100, 100));  // never smaller than the view
    // The size asked for, 100 x 100, is raised to the view's 400 x 500 on both axes, which leaves
    // nothing to scroll and an offset of 0.
    EXPECT_EQ(view_->getInnerContainerSize(), Size(400, 500));
    EXPECT_EQ(view_->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTouch, ADragMovesTheContainerAlongTheDirectionOnly) {
    struct Case {
        const char* name;
        Direction direction;
        Size inner;
        Vec2 drag;
        Vec2 moved;
    };
    const Case cases[] = {
        {"vertical, up", Direction::Vertical, {400, 1000}, {0, 120}, {0, 120}},
        {"vertical, sideways", Direction::Vertical, {400, 1000}, {120, 0}, {0, 0}},
        {"vertical, diagonal", Direction::Vertical, {1200, 1000}, {-60, 80}, {0, 80}},
        {"horizontal, left", Direction::Horizontal, {1200, 300}, {-150, 0}, {-150, 0}},
        {"horizontal, up", Direction::Horizontal, {1200, 1000}, {0, 100}, {0, 0}},
        {"both, diagonal", Direction::Both, {1200, 1000}, {-50, 60}, {-50, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_->setDirection(c.direction);
        view_->setInnerContainerSize(c.inner);
        // Starting from the top leaves room for the upward drags: with a height of 1000, a drag of
        // 120 goes from -700 to -580 and meets no edge. The case inside a container 1200 wide has
        // room sideways too, so there the direction alone holds x still.
        view_->scrollToPercentVertical(0, 0, false);
        const Vec2 moved = drag(c.drag);
        EXPECT_NEAR(moved.x, c.moved.x, kTolerance);
        EXPECT_NEAR(moved.y, c.moved.y, kTolerance);
    }
}

TEST_F(ScrollViewTouch, ScrollingFollowsTheViewsScale) {
    view_->setScale(2);  // the view now covers (100, 200) to (900, 800)
    // The offset counts in the view's own units, so 100 units of finger travel at scale 2 are 50
    // units of content.
    EXPECT_NEAR(drag(Vec2(0, 100)).y, 50, kTolerance);
}

TEST_F(ScrollViewTouch, NothingMovesWhenTheTouchCannotScroll) {
    struct Case {
        const char* name;
        std::function<void(ScrollViewTouch&)> apply;
        std::function<void(ScrollViewTouch&)> undo;
        // Cases that leave this out begin in the view's middle. The last one begins at x 50, left
        // of the view's edge at 100.
        Vec2 start = {300, 350};
    };
    const Case cases[] = {
        {"disabled", [](ScrollViewTouch& t) { t.view_->setEnabled(false); },
         [](ScrollViewTouch& t) { t.view_->setEnabled(true); }},
        {"touch disabled", [](ScrollViewTouch& t) { t.view_->setTouchEnabled(false); },
         [](ScrollViewTouch& t) { t.view_->setTouchEnabled(true); }},
        {"hidden", [](ScrollViewTouch& t) { t.view_->setVisible(false); },
         [](ScrollViewTouch& t) { t.view_->setVisible(true); }},
        {"hidden parent", [](ScrollViewTouch& t) { t.parent_->setVisible(false); },
         [](ScrollViewTouch& t) { t.parent_->setVisible(true); }},
        {"begun outside the view", [](ScrollViewTouch&) {}, [](ScrollViewTouch&) {}, {50, 350}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*this);
        const Vec2 before = view_->getContentOffset();
        stage_.swipe(c.start, c.start + Vec2(0, 150), 0.1f);
        EXPECT_EQ(view_->getContentOffset(), before);
        EXPECT_FALSE(view_->isDragging());
        c.undo(*this);
        // The same view must scroll again once the obstacle is undone. This shows that the
        // obstacle blocked the first swipe, and that the ignored touch left no state behind.
        stage_.swipe(Vec2(300, 350), Vec2(300, 400), 0.1f);
        EXPECT_NEAR(view_->getContentOffset().y - before.y, 50, kTolerance);
        // Put back so that each case starts from -700 and the 50 units do not add up.
        view_->setContentOffset(before);
    }
}

TEST_F(ScrollViewTouch, DisablingDuringADragStopsTheDrag) {
    stage_.touchDown(Vec2(300, 300));
    stage_.touchMove(Vec2(300, 340));
    view_->setEnabled(false);
    stage_.touchMove(Vec2(300, 420));
    stage_.touchUp(Vec2(300, 420));
    // The first move counts, -700 + 40 = -660. The further 80 come after the view is disabled and
    // are dropped, and enabling is not needed for the offset to stay.
    EXPECT_NEAR(view_->getContentOffset().y, -660, kTolerance);
}

TEST_F(ScrollViewTouch, AListenerBelowMayEnableItForTheSameTouch) {
    view_->setEnabled(false);
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning false leaves the touch unclaimed by this listener. The view, disabled when the
    // finger came down, must still take up that touch and follow all 100 units of it.
    listener->onTouchBegan = [this](Touch*, Event*) {
        view_->setEnabled(true);
        return false;
    };
    Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, parent_);
    EXPECT_NEAR(drag(Vec2(0, 100)).y, 100, kTolerance);
}

TEST_F(ScrollViewTouch, TouchesAreSharedWithTheNodesBelow) {
    int below = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    // The count is above 0 after the increment, so the listener claims the touch and is told of
    // its end. One call for the start and one for the end make 2, while the view scrolls by the
    // full 100.
    listener->onTouchBegan = [&below](Touch*, Event*) { return ++below > 0; };
    listener->onTouchEnded = [&below](Touch*, Event*) { ++below; };
    Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, parent_);
    EXPECT_NEAR(drag(Vec2(0, 100)).y, 100, kTolerance);
    EXPECT_EQ(below, 2);
}

TEST_F(ScrollViewTouch, ScrollToPercentReachesItsOffsetInTime) {
    struct Case {
        const char* name;
        float from;  // percent
        float to;
        float seconds;
        // An attenuated scroll starts fast and slows down: after half the time it has covered 1 -
        // 0.5 * 0.5 * 0.5 = 0.875 of the way, which puts it at -87.5.
        bool attenuated;
        float halfwayY;  // offset after half the time
        float endY;
    };
    // Offsets run from -700 (0 %, top of the content at the top) to 0 (100 %).
    const Case cases[] = {
        {"even speed", 0, 100, 1, false, -350, 0},
        {"attenuated", 0, 100, 1, true, -700 + 700 * 0.875f, 0},
        {"back to the top", 100, 0, 0.5f, false, -350, -700},
        {"past the end is the end", 0, 150, 1, false, -350, 0},
        {"at once", 0, 50, 0, false, -350, -350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_->scrollToPercentVertical(c.from, 0, false);
        // A target of 150 % is limited before the scroll starts. Were it limited only on arrival,
        // half the time would bring the offset to -700 + 1050 / 2 = -175 and not to -350.
        view_->scrollToPercentVertical(c.to, c.seconds, c.attenuated);
        const int frames = static_cast<int>(std::lround(c.seconds * 60));
        stage_.frames(frames / 2);
        EXPECT_NEAR(view_->getContentOffset().y, c.halfwayY, 0.5f);
        // Stops one frame short of the end: for one second that is 30 frames, then 29, then 1. The
        // checks below can then show that the scroll arrives on its last frame and not before.
        // With 0 seconds no frame runs at all.
        stage_.frames(frames - frames / 2 - (frames > 0 ? 1 : 0));
        if (frames > 0) {
            EXPECT_TRUE(view_->isAutoScrolling());
            EXPECT_NE(view_->getContentOffset().y, c.endY);
            stage_.frames(1);
        }
        EXPECT_FALSE(view_->isAutoScrolling());
        EXPECT_NEAR(view_->getContentOffset().y, c.endY, kTolerance);
    }
}

TEST_F(ScrollViewTouch, ADragStopsATimedScroll) {
    view_->scrollToPercentVertical(100, 1, false);
    stage_.frames(30);
    const float reached = view_->getContentOffset().y;
    // The finger goes down about halfway and does not move, so the touch alone has to stop the
    // scroll. Otherwise the next 30 frames would carry it to the end.
    stage_.touchDown(Vec2(300, 350));
    stage_.frames(30);
    EXPECT_FLOAT_EQ(view_->getContentOffset().y, reached);
    stage_.touchUp(Vec2(300, 350));
}

TEST_F(ScrollViewTouch, InertiaGlidesOnAfterAReleaseAndSettlesInRange) {
    struct Case {
        const char* name;
        Vec2 from;
        Vec2 to;
        float seconds;
        float settledY;  // NaN: anywhere past the release point, inside the range
    };
    const Case cases[] = {
        {"a flick upwards", {300, 250}, {300, 450}, 0.2f, NAN},
        {"a flick far past the bottom edge", {300, 210}, {300, 1100}, 0.1f, 0},
        {"a flick far past the top edge", {300, 490}, {300, -300}, 0.1f, -700},
    };
    view_->setInertiaScrollEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An upward flick starts at the content's top and a downward one at its bottom, so there
        // is content to move in the flick's direction.
        view_->scrollToPercentVertical(c.from.y < c.to.y ? 0 : 100, 0, false);
        const float start = view_->getContentOffset().y;
        // The sign turns movement along the flick into a positive number, so the same comparisons
        // serve both directions.
        const float direction = c.to.y > c.from.y ? 1.0f : -1.0f;
        stage_.swipe(c.from, c.to, c.seconds);
        const float released = view_->getContentOffset().y;
        stage_.frames(1);
        EXPECT_GT((view_->getContentOffset().y - released) * direction, 1) << "keeps moving";
        EXPECT_TRUE(view_->isAutoScrolling());
        // Long enough for a glide, and for the return from beyond an edge, to finish. The offset
        // must then lie within the range even if it left it on the way.
        stage_.seconds(5);
        EXPECT_FALSE(view_->isAutoScrolling());
        const float settled = view_->getContentOffset().y;
        EXPECT_GE(settled, -700);
        EXPECT_LE(settled, 0);
        // NaN is unequal to everything, itself included, so it has to be asked for with isnan.
        if (std::isnan(c.settledY)) {
            EXPECT_GT((settled - released) * direction, 20);
            // The finger travels 200 units, from y 250 to 450, so ending more than 200 from the
            // start needs a glide on top of the drag.
            EXPECT_GT((settled - start) * direction, 200);
        } else {
            EXPECT_FLOAT_EQ(settled, c.settledY);
        }
    }
}

TEST_F(ScrollViewTouch, WithoutInertiaOrBounceTheContainerStopsWhereReleased) {
    struct Case {
        const char* name;
        bool inertia;
        bool bounce;
        Vec2 to;
        float expectedY;
    };
    const Case cases[] = {
        {"no inertia", false, true, {300, 450}, -500},
        {"no bounce, dragged past the edge", true, false, {300, 1500}, 0},
        {"a tap does not glide", true, true, {300, 250}, -700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_->setInertiaScrollEnabled(c.inertia);
        view_->setBounceEnabled(c.bounce);
        view_->scrollToPercentVertical(0, 0, false);
        stage_.swipe(Vec2(300, 250), c.to, 0.2f);
        // The swipe of 200 ends at -700 + 200 = -500. The one of 1250 would end at 550 but is held
        // at the edge, 0. Checking again after two seconds catches a glide or a bounce that starts
        // late.
        EXPECT_FLOAT_EQ(view_->getContentOffset().y, c.expectedY);
        stage_.seconds(2);
        EXPECT_FLOAT_EQ(view_->getContentOffset().y, c.expectedY);
    }
}

TEST_F(ScrollViewTouch, ChildrenGoIntoTheContainerAndAreClippedToTheView) {
    view_->addChild(Fill::create(Size(400, 1000), Color4B{255, 0, 0, 255}));
    Fill* beside = Fill::create(Size(50, 50), Color4B{0, 0, 255, 255});
    // The container's bottom is at 200 - 700 = -500, so the square covers x 40 to 90 and y 200 to
    // 250. The point (65, 225) read below is its middle.
    beside->setPosition(Vec2(-60, 700));  // left of the view, at the height of its bottom edge
    view_->addChild(beside);
    // The view's one direct child is the container; both fills were passed on to it.
    ASSERT_EQ(view_->getChildrenCount(), 1u);
    EXPECT_EQ(view_->getContainer()->getChildrenCount(), 2u);

    Renderer& renderer = Director::getInstance()->getRenderer();
    const engine::View* screen = Director::getInstance()->getView();
    auto pixel = [&](Vec2 design) {
        // Frame pixels may be scaled or placed differently from design units, so each point is
        // converted before it is read.
        const Vec2 p = screen->designToFrame(design);
        return renderer.framePixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    renderer.render(*scene_);
    EXPECT_EQ(pixel(Vec2(300, 350)), 0xffff0000u);  // inside the view
    EXPECT_EQ(pixel(Vec2(300, 150)), 0xff000000u);  // container below the view's bottom
    EXPECT_EQ(pixel(Vec2(65, 225)), 0xff000000u);   // the blue square beside it
    view_->setClippingToBounds(false);
    renderer.render(*scene_);
    // With clipping off, the red container shows below the view as well, which proves that the
    // black seen there before came from clipping and not from a missing drawing.
    EXPECT_EQ(pixel(Vec2(300, 150)), 0xffff0000u);
    EXPECT_EQ(pixel(Vec2(65, 225)), 0xff0000ffu);

    view_->removeAllChildren();
    EXPECT_EQ(view_->getContainer()->getChildrenCount(), 0u);
    // Emptying the view removes what was put into the container, not the container itself, so
    // children can be added again.
    EXPECT_EQ(view_->getChildrenCount(), 1u);
    renderer.render(*scene_);
    EXPECT_EQ(pixel(Vec2(300, 350)), 0xff000000u);
}

}  // namespace

namespace {

// The bar runs along the view's right edge: a tenth of its height per tenth of the content shown,
// at the top with the content's top shown, at the bottom with its bottom shown.
TEST_F(ScrollViewTouch, TheScrollBarShowsWhereTheViewStandsInTheContent) {
    Renderer& renderer = Director::getInstance()->getRenderer();
    const engine::View* screen = Director::getInstance()->getView();
    auto lit = [&](Vec2 design) {
        const Vec2 p = screen->designToFrame(design);
        // The mask drops alpha, because the empty background is opaque black and would otherwise
        // count as lit. The scene holds no fill here, so a lit point belongs to the bar.
        return (renderer.framePixel(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xffffffu) != 0;
    };
    // The view spans x 100 to 500 and y 200 to 500; the bar, about 88 long, lies at x 490 to 496,
    // 4 clear of the view's ends.
    struct Case {
        const char* what;
        float percent;
        bool enabled;
        float innerHeight;
        bool top, bottom;
    };
    // The track is 300 - 2 * 4 = 292 long and 300 of 1000 units are shown, so the bar is 292 * 0.3
    // = 87.6 long. At the top it covers y 408.4 to 496, at the bottom 204 to 291.6. The points at
    // 455 and 245 fall inside one each, and 350 in neither.
    const Case cases[] = {
        {"the content's top shown", 0, true, 1000, true, false},
        {"its bottom shown", 100, true, 1000, false, true},
        {"bars switched off", 0, false, 1000, false, false},
        {"content that fits", 0, true, 300, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The height is set before the percentage, since the offset that a percentage stands for
        // depends on it. At 300 the content is as high as the view and there is nothing to show a
        // bar for.
        view_->setInnerContainerSize(Size(400, c.innerHeight));
        view_->setScrollBarEnabled(c.enabled);
        view_->scrollToPercentVertical(c.percent, 0, false);
        renderer.render(*scene_);
        EXPECT_EQ(lit(Vec2(493, 455)), c.top);
        EXPECT_EQ(lit(Vec2(493, 245)), c.bottom);
        // Left of the bar at the height of its upper place, this point stays dark, which rules out
        // a bar that is too wide.
        EXPECT_FALSE(lit(Vec2(480, 455)));
        EXPECT_FALSE(lit(Vec2(493, 350)));
    }
}

}  // namespace
