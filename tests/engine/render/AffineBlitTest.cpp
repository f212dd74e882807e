/*
 * Checks the engine's own picture blit against two references. In the scene tests CairoRenderer
 * draws a scene, the same scene is visited into a RenderTexture that cairo draws, and small
 * differences between the two are allowed. In the direct tests picture makes a source surface,
 * turned its matrix, and drawnBy blits it over a known background; there the pixels must be equal
 * to the bit, between code paths and between whole and split draws. Source surfaces are destroyed
 * only after the last draw from them, and counts of changed pixels keep most of these comparisons
 * from passing on an empty picture.
 */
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
    // Pixels are packed row by row with alpha in the top byte and no padding between rows.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Square ring number, 0 in the middle and growing outwards. With size 160, x = 5 and y
            // = 80 it is max(150, 0) * 8 / 160 = 7, the half-transparent rim.
            const int d = std::max(std::abs(2 * x - size), std::abs(2 * y - size)) * 8 / size;
            const std::uint32_t a = d == 7 ? 0x80u : 0xffu;
            // Colours are multiplied by alpha, so no channel exceeds it: the odd rim ring has red
            // 250 * 128 / 255 = 125 under alpha 128. Green grows with x and blue with y, so a
            // mirrored or swapped axis would show.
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
    // Plain turning, strong shrinking, enlarging, fading, and an angle just short of 90 degrees
    // where rows run almost along a picture's column.
    const Case cases[] = {{45, 1, 255}, {10, 0.55f, 255}, {200, 1.7f, 255}, {-33, 1, 120}, {89.5f, 0.3f, 255}};
    testing_support::Stage stage;
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    scene->addChild(engine::LayerColor::create(engine::Color4B(40, 90, 140, 255)));
    engine::RefPtr<engine::Texture2D> picture = rings(160);
    engine::Sprite* sprite = engine::Sprite::createWithTexture(picture.get());
    // The fractions keep the picture off whole pixels, so both sides have to blend neighbouring
    // texels.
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
        // Visiting the scene between begin and end draws it into the texture. Nothing moves
        // between this and the render above, so both show the same state.
        reference->begin();
        scene->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
        reference->end();
        int worst = 0;
        // The window is centred on the 768 by 1366 frame. At the largest scale the picture is 160
        // * 1.7 = 272 wide and reaches about 192 from its middle at any angle, within the 283 or
        // more that the window allows.
        for (int y = 400; y < 966; ++y) {
            for (int x = 100; x < 668; ++x) {
                const std::uint32_t p = renderer.framePixel(x, y);
                const std::uint32_t q = reference->getTexture()->pixelAt(x, y);
                // Compares the four bytes of a pixel one by one; worst keeps the largest
                // difference in any channel over the window.
                for (int shift = 0; shift < 32; shift += 8) {
                    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
                }
            }
        }
        EXPECT_LE(worst, 3);
    }
}

enum class Shape { Disc, Blocks };

// Of an odd size: a disc with a transparent surround, soft edges and a hole; or blocks of 6
// texels every 13 with clear gaps wider than the blit's tiles, the first row and column of
// blocks cut by the picture's edges.
cairo_surface_t* picture(Shape shape, int width, int height, cairo_format_t format) {
    // The caller owns the surface and has to destroy it.
    cairo_surface_t* s = cairo_image_surface_create(format, width, height);
    auto* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The fixed seed gives the same picture in every run. Random red and blue make neighbouring
    // texels differ, so sampling one texel off is noticed.
    std::mt19937 random(5);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Offsets from the middle as fractions of the picture's size, so the disc becomes an
            // ellipse when width and height differ.
            const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
            const double d = std::sqrt(dx * dx + dy * dy);
            std::uint32_t a = 0;
            if (shape == Shape::Disc) {
                // Alpha is 255 up to d = 0.4 and falls to 0 at 0.45: at 0.43 it is about 0.02 *
                // 5100 = 102. The hole inside 0.08 has a hard edge.
                a = d > 0.45 || d < 0.08 ? 0u : d > 0.4 ? static_cast<std::uint32_t>((0.45 - d) * 5100) : 255u;
            } else if ((x + 3) % 13 < 6 && (y + 3) % 13 < 6) {
                // The left column and the bottom row of a block are faint, so its edges are not
                // all alike.
                a = (x + 3) % 13 == 0 || (y + 3) % 13 == 5 ? 90u : 255u;
            }
            // This format has no alpha. Setting it to 255 before the colours are multiplied also
            // gives the clear parts full colour, so the picture is opaque all over.
            if (format == CAIRO_FORMAT_RGB24) a = 255;
            const std::uint32_t r = (random() % 256) * a / 255, g = (x * 255u / width) * a / 255, b = (random() % 256) * a / 255;
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Cairo has to be told about pixels written behind its back before it uses the surface again.
    cairo_surface_mark_dirty(s);
    return s;
}

constexpr int kTargetWidth = 200;
constexpr int kTargetHeight = 180;

// Target pixel to picture texel: about the target's middle, turned and scaled.
cairo_matrix_t turned(double degrees, double scale) {
    // Each cairo call puts its step in front of the earlier ones, so a point goes through these
    // from the last to the first: target pixel (100.3, 90.7) moves to the origin, is scaled and
    // turned there, and lands on (48.5, 41.5), the middle of a 97 by 83 picture.
    cairo_matrix_t toPicture;
    cairo_matrix_init_translate(&toPicture, 48.5, 41.5);
    cairo_matrix_rotate(&toPicture, degrees * M_PI / 180);
    // The matrix goes from target to picture, so the scale is inverted: at scale 2, ten target
    // pixels cover five texels. A scale of 0 is not allowed.
    cairo_matrix_scale(&toPicture, 1 / scale, 1 / scale);
    cairo_matrix_translate(&toPicture, -100.3, -90.7);
    return toPicture;
}

// An opaque colour computed from the index alone, so a test can tell later which pixels were drawn
// on without keeping a copy. Neighbours differ, so blending with the wrong background pixel shows
// up.
std::uint32_t background(std::size_t i) { return 0xff000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8); }

// The target's pixels after `blit` drew into each of `clips` over the background.
std::vector<std::uint32_t> drawnBy(const engine::AffineBlit& blit, std::initializer_list<engine::PixelRect> clips) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTargetWidth, kTargetHeight);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
    // One running index is enough because a 32-bit surface of this width has no padding at the end
    // of its rows.
    for (int i = 0; i < kTargetWidth * kTargetHeight; ++i) data[i] = background(static_cast<std::size_t>(i));
    for (const engine::PixelRect& clip : clips) blit.draw(target, 0, clip);
    // The pixels are copied out first, as data points into the surface destroyed on the next line.
    std::vector<std::uint32_t> pixels(data, data + kTargetWidth * kTargetHeight);
    cairo_surface_destroy(target);
    return pixels;
}

// Counts unequal pixels with no tolerance; both vectors must have the same length.
std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Every wide path, with the picture's clear tiles and outline found or not, gives the plain
// path's pixels exactly, over the same background: turned (rows along a picture's column or
// row too), scaled far up and down, faded, added, opaque, clipped at odd places and reaching
// past the target's edges.
TEST(AffineBlit, EveryPathDrawsThePlainPathsPixels) {
    struct Case {
        Shape shape;
        double degrees;
        double scale;
        double alpha;
        bool additive;
        cairo_format_t format;
        engine::PixelRect clip;
    };
    const engine::PixelRect all{0, 0, kTargetWidth, kTargetHeight};
    const auto argb = CAIRO_FORMAT_ARGB32, rgb = CAIRO_FORMAT_RGB24;
    const Shape disc = Shape::Disc, blocks = Shape::Blocks;
    // At 0, 90 and 180 degrees a target row follows a picture row or column. Scales 2.3 and 4.1
    // make the picture 97 texels wide larger than the target, and the odd clip bounds start and
    // end rows at places that fit no vector width.
    const Case cases[] = {
        {disc, 45, 1, 1, false, argb, all},        {disc, 10, 0.55, 1, false, argb, all},        {disc, 200, 1.7, 1, false, argb, all},
        {disc, -33, 1, 0.47, false, argb, all},    {disc, 89.5, 0.3, 1, false, argb, all},       {disc, 30, 1.2, 1, true, argb, all},
        {disc, 150, 0.9, 0.6, true, argb, all},    {disc, 17, 1, 1, false, rgb, all},            {disc, -71, 2.3, 0.8, false, rgb, all},
        {disc, 63, 1, 1, false, argb, {37, 11, 141, 99}},                                        {disc, 1, 1, 1, false, argb, {90, 85, 97, 86}},
        {blocks, 90, 1, 1, false, argb, all},      {blocks, 0, 1.3, 1, false, argb, all},        {blocks, 180, 0.8, 0.7, false, argb, all},
        {blocks, 27, 0.4, 1, false, argb, all},    {blocks, -58, 4.1, 1, false, argb, all},      {blocks, 121, 1.5, 1, true, argb, all},
        {blocks, 8, 1, 1, false, rgb, {3, 101, 198, 177}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.shape) << " " << c.degrees << " " << c.scale);
        cairo_surface_t* image = picture(c.shape, 97, 83, c.format);
        const cairo_matrix_t toPicture = turned(c.degrees, c.scale);
        // Builds a new blit per call, so one made after prepare can use what prepare found.
        auto drawn = [&](engine::AffineBlit::Path path) {
            return drawnBy(engine::AffineBlit(image, toPicture, c.alpha, c.additive, path), {c.clip});
        };
        const std::vector<std::uint32_t> plain = drawn(engine::AffineBlit::Path::Plain);
        std::size_t touched = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) touched += plain[i] != background(i);
        // Equal results prove little if nothing is drawn, so at least 300 pixels must have
        // changed. The clip {90, 85, 97, 86} is 7 wide and 1 high, which lowers the bound to 7.
        EXPECT_GE(touched, std::min<std::size_t>(300, static_cast<std::size_t>(c.clip.area())));
        for (int prepared = 0; prepared < 2; ++prepared) {
            // The first pass runs on the image as made, the second after prepare. Both are
            // compared with the plain result from before, so preparing must not change a pixel
            // either.
            if (prepared) engine::AffineBlit::prepare(image, 1);
            for (auto path : {engine::AffineBlit::Path::Plain, engine::AffineBlit::Path::Sse2, engine::AffineBlit::Path::Avx2,
                              engine::AffineBlit::Path::Avx512, engine::AffineBlit::Path::Neon}) {
                // Skips paths that this machine cannot run.
                if (!engine::AffineBlit::supported(path)) continue;
                // Shows path and pass as one number on failure: the path's value times ten, plus 1
                // once the image is prepared.
                SCOPED_TRACE(static_cast<int>(path) * 10 + prepared);
                EXPECT_EQ(differing(drawn(path), plain), 0u);
            }
        }
        cairo_surface_destroy(image);
    }
}

// A picture drawn into several clips that tile the target, as a frame's damaged rectangles
// do, gives the pixels of one draw over the whole: no seams where the clips meet.
TEST(AffineBlit, DrawsTheSamePixelsInPiecesAsWhole) {
    cairo_surface_t* image = picture(Shape::Disc, 97, 83, CAIRO_FORMAT_ARGB32);
    engine::AffineBlit::prepare(image, 1);
    for (const double degrees : {23.0, -140.0, 71.0}) {
        SCOPED_TRACE(degrees);
        // The same blit draws the whole and the pieces, so the clips are the only difference. The
        // path argument is left to its default.
        const engine::AffineBlit blit(image, turned(degrees, 1.3), 1, false);
        const std::vector<std::uint32_t> whole = drawnBy(blit, {{0, 0, kTargetWidth, kTargetHeight}});
        // Clip ends are exclusive. The upper band is split at x = 87 and 113, the lower at 101,
        // with no overlap: a half-transparent texel blended twice would change the result.
        const std::vector<std::uint32_t> pieces =
            drawnBy(blit, {{0, 0, 87, 95}, {87, 0, 113, 95}, {113, 0, kTargetWidth, 95}, {0, 95, 101, kTargetHeight}, {101, 95, kTargetWidth, kTargetHeight}});
        EXPECT_EQ(differing(pieces, whole), 0u);
    }
    cairo_surface_destroy(image);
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
    // At scale 1 the 96-texel picture centred on 400 starts at 352, a whole pixel, which gives the
    // faded case without resampling. The others have fractional positions, scaling, a tint or a
    // mix of these.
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
        // Only the third system turns its particles, and only the second blends normally instead
        // of adding, so turned and upright particles are both drawn additively.
        config.startRotationVariance = i == 2 ? 180 : 0;
        config.additive = i != 1;
        particles->setConfig(config);
        particles->setTexture(picture.get());
        particles->setPosition(200.0f + 200.0f * static_cast<float>(i), 900);
        scene->addChild(particles);
    }
    // Runs the scene so that particles are in flight before anything is drawn. No frame runs after
    // this, so renderer and reference see the same particles.
    stage.frames(40);
    engine::CairoRenderer renderer(1);
    renderer.render(*scene);
    engine::RefPtr<engine::RenderTexture> reference(engine::RenderTexture::create(768, 1366));
    reference->begin();
    scene->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
    reference->end();
    testing_support::Frame cairo{768, 1366, {}};
    for (int y = 0; y < 1366; ++y) {
        // Pixels are appended row by row, the order in which the frame is laid out.
        for (int x = 0; x < 768; ++x) cairo.pixels.push_back(reference->getTexture()->pixelAt(x, y));
    }
    const testing_support::Frame frame = testing_support::frameOf(renderer, 768, 1366);
    EXPECT_TRUE(testing_support::framesMatch(cairo, frame));
    // Guards against two equally empty frames: counts pixels unlike the corner, which shows only
    // the background layer, and wants more than 60000 of the 1049088.
    long drawn = 0;
    for (int y = 0; y < 1366; ++y) {
        for (int x = 0; x < 768; ++x) drawn += frame.at(x, y) != frame.at(0, 0);
    }
    EXPECT_GT(drawn, 60000);
}

}  // namespace

