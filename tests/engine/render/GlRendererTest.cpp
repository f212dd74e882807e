/*
 * Renders a small scene four times with a headless GL renderer, checks each time whether it drew,
 * and reads single pixels to see what the frame holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/Stage.h"

namespace {

// What a window relies on to swap only new frames: a frame found as it was is not drawn, and
// one asked for whole is.
TEST(GlRenderer, DrawsAFrameOnlyWhenItChangedOrIsAskedFor) {
    testing_support::Stage stage;
    std::string why;
    std::unique_ptr<engine::GlRenderer> gl = engine::GlRenderer::createHeadless(why);
    if (!gl) GTEST_SKIP() << "no GL context: " << why;
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    scene->addChild(engine::LayerColor::create(engine::Color4B{10, 20, 30, 255}));
    const std::vector<std::uint32_t> red(16 * 16, 0xffff0000u);
    engine::Sprite* sprite = engine::Sprite::createWithTexture(engine::Texture2D::createWithPixels(red.data(), 16, 16));
    sprite->setPosition(100, 100);
    scene->addChild(sprite);

    gl->render(*scene);
    EXPECT_TRUE(gl->drewLastFrame());
    gl->render(*scene);
    EXPECT_FALSE(gl->drewLastFrame());
    // Node positions count y from the bottom and frame pixels from the top, hence 1366 - 100. The
    // skipped render has left the picture in place.
    EXPECT_EQ(gl->framePixel(100, 1366 - 100), 0xffff0000u);
    sprite->setPosition(300, 100);
    gl->render(*scene);
    EXPECT_TRUE(gl->drewLastFrame());
    // The background's 10, 20, 30 in hex, so the place the sprite left has been drawn over.
    EXPECT_EQ(gl->framePixel(100, 1366 - 100), 0xff0a141eu);
    EXPECT_EQ(gl->framePixel(300, 1366 - 100), 0xffff0000u);
    // The scene is unchanged here, so it is this call that causes the next draw.
    gl->invalidate();
    gl->render(*scene);
    EXPECT_TRUE(gl->drewLastFrame());
}

}  // namespace
