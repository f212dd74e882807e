/*
 * Checks a coloured rectangle layer by its size, its stored colour and the pixels it yields. A
 * layer takes its size when it is created, from the arguments or from what the current stage
 * shows, so each test builds its Stage first. The last test also runs a scene, renders it and
 * reads single pixels back.
 */
#include <gtest/gtest.h>

#include "engine/render/CairoRenderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::LayerColor;
using engine::Size;
using engine::Vec2;
using testing_support::Stage;

TEST(LayerColor, CoversTheDesignAreaOrTheGivenSize) {
    Stage stage;
    struct Case {
        const char* name;
        LayerColor* layer;
        Size size;
        Color4B color;
    };
    // A negative width is clamped to 0 while the height stays: -5 by 10 gives 0 by 10.
    const Case cases[] = {
        {"full", LayerColor::create(Color4B{0, 0, 0, 120}), Size(768, 1366), Color4B{0, 0, 0, 120}},
        {"sized", LayerColor::create(Color4B{10, 20, 30, 255}, 200, 50), Size(200, 50), Color4B{10, 20, 30, 255}},
        {"negative", LayerColor::create(Color4B{1, 2, 3, 4}, -5, 10), Size(0, 10), Color4B{1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.layer, nullptr);
        EXPECT_EQ(c.layer->getContentSize(), c.size);
        EXPECT_EQ(c.layer->getAnchorPoint(), Vec2(0, 0));
        EXPECT_EQ(c.layer->getOpacity(), c.color.a);
        // The parentheses keep the macro from splitting the braced colour at its commas.
        EXPECT_EQ(c.layer->getColor(), (Color3B{c.color.r, c.color.g, c.color.b}));
        EXPECT_EQ(c.layer->getColor4B(), c.color);
    }
}

// A full-screen layer covers what the frame shows: the taller visible area of a tall phone, and
// still the whole design area where a wide frame crops it.
TEST(LayerColor, FullScreenCoversTheVisibleAreaOfEveryFrame) {
    struct Case {
        Size frame;
        Size size;
    };
    // The width sets the scale: 1080 / 768 = 1.40625, and 2340 / 1.40625 = 1664. At 768 x 1024 the
    // scale is 1 and the visible height 1024 is less than 1366, so the design height stands.
    for (const Case& c : {Case{Size(1080, 2340), Size(768, 1664)}, Case{Size(900, 2100), Size(768, 1792)},
                          Case{Size(768, 1024), Size(768, 1366)}}) {
        Stage stage(c.frame);
        LayerColor* layer = LayerColor::create(Color4B{0, 0, 0, 128});
        ASSERT_NE(layer, nullptr);
        EXPECT_NEAR(layer->getContentSize().width, c.size.width, 0.01);
        EXPECT_NEAR(layer->getContentSize().height, c.size.height, 0.01);
    }
}

TEST(LayerColor, DrawsItsRectangleAtItsOpacity) {
    Stage stage;
    auto* scene = engine::Scene::create();
    auto* white = LayerColor::create(Color4B{255, 255, 255, 255}, 100, 100);
    white->setPosition(10, 10);
    scene->addChild(white);
    // Black at 128 over white leaves 255 * (1 - 128 / 255) = 127, which is 0x7f in each channel.
    scene->addChild(LayerColor::create(Color4B{0, 0, 0, 128}));
    stage.run(scene);
    engine::CairoRenderer renderer(1);
    renderer.render(*scene);
    // Frame rows count from the top; design y from the bottom.
    EXPECT_EQ(renderer.framePixel(50, 1366 - 50), 0xff7f7f7fu);
    // x = 200 lies right of the white square, which ends at 110.
    EXPECT_EQ(renderer.framePixel(200, 1366 - 50), 0xff000000u);
}

}  // namespace
