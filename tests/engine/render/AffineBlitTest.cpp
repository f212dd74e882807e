#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/AffineBlit.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/FrameCompare.h"
#include "support/Stage.h"

namespace {

// A picture with hard inner edges, a soft rim and colour in every channel.
engine::Texture2D* rings(int size) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int d = std::max(std::abs(2 * x - size), std::abs(2 * y - size)) * 8 / size;
            const std::uint32_t a = d == 7 ? 0x80u : 0xffu;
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
        for (int y = 400; y < 966; ++y) {
            for (int x = 100; x < 668; ++x) {
                const std::uint32_t p = renderer.framePixel(x, y);
                const std::uint32_t q = reference->getTexture()->pixelAt(x, y);
                for (int shift = 0; shift < 32; shift += 8) {
                    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
                }
            }
        }
        EXPECT_LE(worst, 3);
    }
}

// A picture with a transparent surround, soft edges and a hole, of an odd size.
cairo_surface_t* disc(int width, int height, cairo_format_t format) {
    cairo_surface_t* s = cairo_image_surface_create(format, width, height);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            std::uint32_t a = d > 0.45 || d < 0.08 ? 0u : d > 0.4 ? static_cast<std::uint32_t>((0.45 - d) * 5100) : 255u;
            if (format == CAIRO_FORMAT_RGB24) a = 255;
            const std::uint32_t r = (random() % 256) * a / 255, g = (x * 255u / width) * a / 255, b = (random() % 256) * a / 255;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Every wide path, with the picture's spans found or not, gives the plain path's pixels
// exactly, over the same background: turned, scaled, faded, added, opaque, clipped at odd
// places and reaching past the target's edges.
TEST(AffineBlit, EveryPathDrawsThePlainPathsPixels) {
    struct Case {
        double degrees;
        double scale;
        double alpha;
        bool additive;
        cairo_format_t format;
        engine::PixelRect clip;
    };
    const engine::PixelRect all{0, 0, 200, 180};
    const Case cases[] = {
        {45, 1, 1, false, CAIRO_FORMAT_ARGB32, all},       {10, 0.55, 1, false, CAIRO_FORMAT_ARGB32, all},
        {200, 1.7, 1, false, CAIRO_FORMAT_ARGB32, all},    {-33, 1, 0.47, false, CAIRO_FORMAT_ARGB32, all},
        {89.5, 0.3, 1, false, CAIRO_FORMAT_ARGB32, all},   {30, 1.2, 1, true, CAIRO_FORMAT_ARGB32, all},
        {150, 0.9, 0.6, true, CAIRO_FORMAT_ARGB32, all},   {17, 1, 1, false, CAIRO_FORMAT_RGB24, all},
        {-71, 2.3, 0.8, false, CAIRO_FORMAT_RGB24, all},   {63, 1, 1, false, CAIRO_FORMAT_ARGB32, {37, 11, 141, 99}},
        {1, 1, 1, false, CAIRO_FORMAT_ARGB32, {90, 85, 97, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        cairo_surface_t* picture = disc(97, 83, c.format);
        // Target pixel to picture texel: about the target's middle, turned and scaled.
        cairo_matrix_t toPicture;
        cairo_matrix_init_translate(&toPicture, 48.5, 41.5);
        cairo_matrix_rotate(&toPicture, c.degrees * M_PI / 180);
        cairo_matrix_scale(&toPicture, 1 / c.scale, 1 / c.scale);
        cairo_matrix_translate(&toPicture, -100.3, -90.7);
        auto drawn = [&](engine::AffineBlit::Path path) {
            cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 180);
            auto* data = cairo_image_surface_get_data(target);
            for (int i = 0; i < 200 * 180; ++i) {
                reinterpret_cast<std::uint32_t*>(data)[i] = 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
            }
            const engine::AffineBlit blit(picture, toPicture, c.alpha, c.additive, path);
            blit.draw(target, 0, c.clip);
            std::vector<std::uint32_t> pixels(reinterpret_cast<std::uint32_t*>(data), reinterpret_cast<std::uint32_t*>(data) + 200 * 180);
            cairo_surface_destroy(target);
            return pixels;
        };
        const std::vector<std::uint32_t> plain = drawn(engine::AffineBlit::Path::Plain);
        std::size_t touched = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            touched += plain[i] != (0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8));
        }
        EXPECT_GE(touched, std::min<std::size_t>(300, static_cast<std::size_t>(c.clip.area())));
        for (int prepared = 0; prepared < 2; ++prepared) {
            if (prepared) engine::AffineBlit::prepare(picture, 1);
            for (auto path : {engine::AffineBlit::Path::Plain, engine::AffineBlit::Path::Sse2, engine::AffineBlit::Path::Avx2,
                              engine::AffineBlit::Path::Avx512, engine::AffineBlit::Path::Neon}) {
                if (!engine::AffineBlit::supported(path)) continue;
                SCOPED_TRACE(static_cast<int>(path) * 10 + prepared);
                const std::vector<std::uint32_t> got = drawn(path);
                std::size_t differing = 0;
                for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != plain[i];
                EXPECT_EQ(differing, 0u);
            }
        }
        cairo_surface_destroy(picture);
    }
}

// What the frame now draws with its own blit, and cairo drew before (into a render texture it
// still draws): upright pictures scaled, faded or tinted, faded on whole pixels, and particles
// faded, tinted and added; within the back-ends' tolerance of each other.
TEST(AffineBlit, UprightFadedAndAddedPicturesDrawAsCairoDoes) {
    testing_support::Stage stage;
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    scene->addChild(engine::LayerColor::create(engine::Color4B(40, 90, 140, 255)));
    engine::RefPtr<engine::Texture2D> picture = rings(96);
    struct Placed {
        float x, y, scale;
        std::uint8_t opacity;
        engine::Color3B tint;
    };
    const Placed placed[] = {{150.3f, 300.6f, 0.55f, 255, engine::Color3B::WHITE}, {400, 300, 1, 140, engine::Color3B::WHITE},
                             {600.7f, 310.2f, 1.8f, 200, engine::Color3B{255, 120, 40}}, {150, 520, 1, 255, engine::Color3B{90, 200, 255}},
                             {400.25f, 560.75f, 2.6f, 90, engine::Color3B::WHITE}};
    for (const Placed& p : placed) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(picture.get());
        sprite->setPosition(p.x, p.y);
        sprite->setScale(p.scale);
        sprite->setOpacity(p.opacity);
        sprite->setColor(p.tint);
        scene->addChild(sprite);
    }
    for (int i = 0; i < 3; ++i) {
        engine::ParticleSystem* particles = engine::ParticleSystem::createWithTotalParticles(120);
        engine::ParticleConfig config;
        config.maxParticles = 120;
        config.emissionRate = 200;
        config.life = 1;
        config.startSize = 30;
        config.endSize = 6;
        config.startColor = engine::ParticleColor{1, 0.6f, 0.15f, 1};
        config.endColor = engine::ParticleColor{0.3f, 0.25f, 1, 0.2f};
        config.speed = 200;
        config.angleVariance = 180;
        config.startRotationVariance = i == 2 ? 180 : 0;
        config.additive = i != 1;
        particles->setConfig(config);
        particles->setTexture(picture.get());
        particles->setPosition(200.0f + 200.0f * static_cast<float>(i), 900);
        scene->addChild(particles);
    }
    stage.frames(40);
    engine::CairoRenderer renderer(1);
    renderer.render(*scene);
    engine::RefPtr<engine::RenderTexture> reference(engine::RenderTexture::create(768, 1366));
    reference->begin();
    scene->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
    reference->end();
    testing_support::Frame cairo{768, 1366, {}};
    for (int y = 0; y < 1366; ++y) {
        for (int x = 0; x < 768; ++x) cairo.pixels.push_back(reference->getTexture()->pixelAt(x, y));
    }
    const testing_support::Frame frame = testing_support::frameOf(renderer, 768, 1366);
    EXPECT_TRUE(testing_support::framesMatch(cairo, frame));
    long drawn = 0;
    for (int y = 0; y < 1366; ++y) {
        for (int x = 0; x < 768; ++x) drawn += frame.at(x, y) != frame.at(0, 0);
    }
    EXPECT_GT(drawn, 60000);
}

}  // namespace

