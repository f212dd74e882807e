/*
 * Checks how a view with a 768 by 1366 design area and the NoBorder policy maps frames of
 * different shapes. One test compares the visible size and origin for a table of frames, the other
 * converts points from frame to design coordinates and back.
 */
#include <gtest/gtest.h>

#include "engine/base/View.h"

namespace {

struct ViewCase {
    float frameWidth, frameHeight;
    float visibleWidth, visibleHeight;
    float originX, originY;
};

class NoBorderView : public ::testing::TestWithParam<ViewCase> {};

// In these rows the scale is the frame width over 768. A frame of 1080 by 1920 gives 1.40625, so
// 1920 / 1.40625 = 1365.33 units are visible, and half of the missing 0.67 is the origin's 0.33.
// Frames showing more than 1366 units keep their origin at 0 and extend upwards.
TEST_P(NoBorderView, ShowsTheCoveredPartOfTheDesignArea) {
    const ViewCase c = GetParam();
    engine::View view("test", engine::Size(c.frameWidth, c.frameHeight));
    view.setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleWidth, 0.05);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleHeight, 0.05);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 0.05);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 0.05);
    // The visible origin maps onto the frame's lower-left pixel corner.
    const engine::Vec2 corner = view.designToFrame(view.getVisibleOrigin());
    EXPECT_NEAR(corner.x, 0, 0.01);
    // Frame y grows downwards and design y upwards, so the lower edge is at frameHeight.
    EXPECT_NEAR(corner.y, c.frameHeight, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Frames, NoBorderView,
                         ::testing::Values(ViewCase{1080, 1920, 768, 1365.33f, 0, 0.33f},
                                           ViewCase{1080, 2340, 768, 1664, 0, 0},
                                           ViewCase{720, 1600, 768, 1706.67f, 0, 0},
                                           ViewCase{900, 2100, 768, 1792, 0, 0},
                                           ViewCase{768, 1024, 768, 1024, 0, 171},
                                           ViewCase{768, 1366, 768, 1366, 0, 0}));

// A tall frame keeps the whole width: its centre is the visible area's, above the design area's.
TEST(View, FramePixelsRoundTripThroughDesignCoordinates) {
    engine::View view("test", engine::Size(1080, 2340));
    view.setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    const engine::Vec2 design = view.frameToDesign(engine::Vec2(540, 1170));
    EXPECT_NEAR(design.x, 384, 0.01);
    // (2340 - 1170) / 1.40625 = 832, above the design area's own centre of 683.
    EXPECT_NEAR(design.y, 832, 0.01);
    EXPECT_NEAR(view.frameToDesign(engine::Vec2(0, 0)).x, 0, 0.01);
    EXPECT_NEAR(view.frameToDesign(engine::Vec2(1080, 0)).x, 768, 0.01);
    const engine::Vec2 back = view.designToFrame(design);
    EXPECT_NEAR(back.x, 540, 0.01);
    EXPECT_NEAR(back.y, 1170, 0.01);
}

}  // namespace
