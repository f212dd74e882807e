/*
 * Draws the same rotated, scaled and faded sprite twice, once through CairoRenderer's frame and
 * once into a RenderTexture, and compares the pixels. The generated picture has sharp steps,
 * partial alpha and colour gradients, so errors in sampling, blending or orientation change some
 * channel. Scene, sprite and both targets are shared by all cases; only the sprite's angle, scale
 * and opacity change before each pair of drawings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/Stage.h"

namespace {

// A picture with hard inner edges, a soft rim and colour in every channel.
engine::Texture2D* rings(int size) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Square rings numbered by distance from the centre, 0 to 8. With size 160, x = 10 and
            // y = 80 give 140 * 8 / 160 = 7, the half-transparent ring.
            const int d = std::max(std::abs(2 * x - size), std::abs(2 * y - size)) * 8 / size;
            const std::uint32_t a = d == 7 ? 0x80u : 0xffu;
            // Colours are premultiplied by alpha: ring 7 has red 250 * 128 / 255 = 125. Green
            // grows with x and blue with y, so a mirrored or swapped axis shows.
            const std::uint32_t r = (d % 2 ? 250u : 20u) * a / 255, g = (x * 255u / size) * a / 255, b = (y * 255u / size) * a / 255;
            pixels[static_cast<std::size_t>(y) * size + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return engine::Texture2D::createWithPixels(pixels.data(), size, size);
}

// A turned picture on the frame (drawn by the renderer's own blit) against the same drawing
// into a render texture, which cairo draws.
TEST(AffineBlit, DrawsTurnedPicturesAsCairoDoes) {
    struct Case {
        float degrees;
        float scale;
        std::uint8_t opacity;
    };
    const Case cases[] = {{45, 1, 255}, {10, 0.55f, 255}, {200, 1.7f, 255}, {-33, 1, 120}, {89.5f, 0.3f, 255}};
    testing_support::Stage stage;
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    scene->addChild(engine::LayerColor::create(engine::Color4B(40, 90, 140, 255)));
    engine::RefPtr<engine::Texture2D> picture = rings(160);
    engine::Sprite* sprite = engine::Sprite::createWithTexture(picture.get());
    // The fractional position keeps picture pixels off the frame's pixel grid, so sampling between
    // pixels is tested too.
    sprite->setPosition(384.3f, 683.7f);
    scene->addChild(sprite);
    engine::CairoRenderer renderer(1);
    engine::RefPtr<engine::RenderTexture> reference(engine::RenderTexture::create(768, 1366));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        sprite->setRotation(c.degrees);
        sprite->setScale(c.scale);
        sprite->setOpacity(c.opacity);
        renderer.render(*scene);
        reference->begin();
        scene->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
        reference->end();
        int worst = 0;
        // The window is 568 by 566 pixels; the largest case, 160 * 1.7 = 272 a side, has a
        // diagonal of about 385.
        for (int y = 400; y < 966; ++y) {
            for (int x = 100; x < 668; ++x) {
                const std::uint32_t p = renderer.framePixel(x, y);
                const std::uint32_t q = reference->getTexture()->pixelAt(x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    // Channels are compared one by one as signed ints, since an unsigned
                    // difference would wrap below zero.
                    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
                }
            }
        }
        // Up to 3 steps of 255 per channel are allowed, as the two paths may round differently.
        EXPECT_LE(worst, 3);
    }
}

}  // namespace
