/*
 * Renders small scenes and checks single pixels or whole frames, partly on each available back-end
 * and partly on CairoRenderer alone. RendererStage runs an empty scene on a stage, and
 * BackEndStage first makes the back-end under test the director's renderer. Tests add sprites in
 * design points, with y upwards, render, and read the frame through at(), which flips y. The tests
 * for reduced pictures, thread bands and partial redraws compare one renderer's frames with those
 * of another that reaches the same scene by a simpler way.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/BackEnds.h"
#include "support/FrameCompare.h"
#include "support/Pictures.h"
#include "support/Stage.h"

using engine::Color3B;
using engine::Color4B;
using engine::CairoRenderer;
using engine::Sprite;
using engine::Texture2D;

namespace {

// Opaque colors with alpha in the top byte. Black is also what the frame shows where nothing was
// drawn.
constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kBlue = 0xff0000ffu;
constexpr std::uint32_t kWhite = 0xffffffffu;

// Premultiplied ARGB words, as a texture stores them.
Texture2D* halves(int width, int height, std::uint32_t left, std::uint32_t right) {
    // Columns below width / 2 take the left color, so for an odd width the right part is one
    // column wider. The words are premultiplied: 0x80000080 is pure blue at half opacity.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = x < width / 2 ? left : right;
    return Texture2D::createWithPixels(pixels.data(), width, height);
}

// Gives each test its own stage with a running, empty scene. Sprites are placed in design points,
// which match frame pixels one to one here.
class RendererStage : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = engine::Scene::create();
        stage_.run(scene_);
    }
    engine::Renderer& renderer() { return engine::Director::getInstance()->getRenderer(); }

    Sprite* addSprite(Texture2D* texture, float x, float y) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(x, y);
        scene_->addChild(sprite);
        return sprite;
    }

    // Frame pixel at a design point (frame and design are both 768 x 1366 here).
    std::uint32_t at(engine::Renderer& renderer, int x, int y) { return renderer.framePixel(x, 1366 - y); }

    testing_support::Stage stage_;
    // Set in SetUp, so it stays null when a back-end cannot be made and the test is skipped.
    engine::Scene* scene_ = nullptr;
};

// The same drawings on every back-end, as the director's renderer.
class BackEndStage : public RendererStage, public ::testing::WithParamInterface<testing_support::BackEnd> {
protected:
    // The renderer is replaced before the scene starts to run, so the scene meets only the
    // back-end under test. GTEST_SKIP leaves SetUp at once, and googletest then does not run the
    // test body.
    void SetUp() override {
        std::string why;
        std::unique_ptr<engine::Renderer> made = testing_support::makeRenderer(GetParam(), why);
        if (!made) GTEST_SKIP() << why;
        engine::Director::getInstance()->setRenderer(std::move(made));
        RendererStage::SetUp();
    }
};

TEST_P(BackEndStage, SpritesDrawWithRotationScaleTintAndOpacity) {
    Sprite* turned = addSprite(halves(40, 20, kRed, kBlue), 200, 300);
    turned->setRotation(90);  // clockwise: the red left half ends up on top
    // Three times as wide but no taller: 40 points become 120, from x = 440 to 560, which the
    // probes at 445, 555 and 570 test just inside and outside.
    Sprite* scaled = addSprite(halves(40, 20, kRed, kBlue), 500, 300);
    scaled->setScale(3, 1);
    Sprite* tinted = addSprite(halves(20, 20, kWhite, kWhite), 200, 700);
    tinted->setColor(Color3B(0, 255, 0));
    Sprite* faded = addSprite(halves(20, 20, kWhite, kWhite), 500, 700);
    faded->setOpacity(128);

    engine::Renderer& renderer = this->renderer();
    renderer.render(*scene_);
    // The turned sprite is 20 wide and 40 high, so it covers x 190 to 210 and y 280 to 320. Design
    // y 310 is frame row 1056, above row 1076 for y 290, and x 215 lies outside.
    EXPECT_EQ(at(renderer, 200, 310), kRed);
    EXPECT_EQ(at(renderer, 200, 290), kBlue);
    EXPECT_EQ(at(renderer, 215, 300), kBlack);
    EXPECT_EQ(at(renderer, 445, 300), kRed);
    EXPECT_EQ(at(renderer, 555, 300), kBlue);
    EXPECT_EQ(at(renderer, 570, 300), kBlack);
    EXPECT_EQ(at(renderer, 200, 700), 0xff00ff00u);
    // White at opacity 128 over black gives about 128 in each color channel, with 2 allowed for
    // rounding, while the frame itself stays opaque.
    const std::uint32_t half = at(renderer, 500, 700);
    EXPECT_NEAR(static_cast<int>(half & 0xff), 128, 2);
    EXPECT_EQ(half >> 24, 0xffu);
}

TEST_P(BackEndStage, FadeToWhiteLiftsOpaqueTexelsByItsPercent) {
    Sprite* sprite = addSprite(halves(20, 20, kRed, kRed), 300, 300);
    engine::RefPtr<engine::ProgramState> state(engine::ProgramState::create("fade-to-white"));
    sprite->setProgramState(state.get());
    engine::Renderer& renderer = this->renderer();
    // Nothing but the uniform changes between the two frames, so a renderer that redraws only what
    // changed has to count a new uniform value as a change.
    for (const auto& [percent, expected] : {std::pair{0.0f, kRed}, {1.0f, kWhite}}) {
        state->setUniformFloat("percent", percent);
        renderer.render(*scene_);
        EXPECT_EQ(at(renderer, 300, 300), expected) << percent;
    }
}

TEST_P(BackEndStage, ProgressBarShowsTheFilledPartOnly) {
    auto* bar = engine::ProgressTimer::create(Sprite::createWithTexture(halves(100, 10, kRed, kRed)));
    bar->setType(engine::ProgressTimer::Type::Bar);
    // The midpoint at the left edge makes the bar fill from left to right, and the change rate
    // lets only its width follow the percentage.
    bar->setMidpoint({0, 0.5f});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(30);
    bar->setPosition(400, 500);
    scene_->addChild(bar);
    engine::Renderer& renderer = this->renderer();
    renderer.render(*scene_);
    // The bar spans x 350 to 450, and 30 percent of 100 fills it up to 380. The probes at 375 and
    // 385 stand on either side of that end.
    EXPECT_EQ(at(renderer, 355, 500), kRed);
    EXPECT_EQ(at(renderer, 375, 500), kRed);
    EXPECT_EQ(at(renderer, 385, 500), kBlack);
    EXPECT_EQ(at(renderer, 440, 500), kBlack);
}

TEST_F(RendererStage, BandsDrawTheSameFrameAsOneThread) {
    scene_->addChild(engine::LayerColor::create(Color4B(20, 40, 60, 255)));
    // Turned, scaled, translucent pictures are spread over the height of the frame, the last at y
    // = 1200, so that some are likely to cross from one band to another.
    for (int i = 0; i < 12; ++i) {
        Sprite* sprite = addSprite(halves(120, 90, kRed, 0x80000080u), 60.0f + i * 60, 100.0f + i * 100);
        sprite->setRotation(i * 17.0f);
        sprite->setScale(0.5f + i * 0.2f);
        sprite->setOpacity(static_cast<std::uint8_t>(255 - i * 10));
    }
    CairoRenderer one(1);
    CairoRenderer four(4);
    one.render(*scene_);
    four.render(*scene_);
    // Bands may round an antialiased edge a little differently, but leave no seam or gap.
    int worst = 0;
    // Compares the four 8-bit channels of each pixel and keeps the largest difference. A gap
    // between bands would differ by far more than the 3 allowed for rounding.
    for (int y = 0; y < 1366; ++y)
        for (int x = 0; x < 768; ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                const int p = static_cast<int>((one.framePixel(x, y) >> shift) & 0xff);
                const int q = static_cast<int>((four.framePixel(x, y) >> shift) & 0xff);
                worst = std::max(worst, std::abs(p - q));
            }
    EXPECT_LE(worst, 3);
}

// A picture shown only small, plain and tinted, lets go of its own pixels once its reduced
// copies are made; the frames stay those of a renderer that keeps them, and a picture drawn
// large again is decoded again.
TEST_F(RendererStage, PicturesShownSmallKeepOnlyTheirSmallCopies) {
    // An opaque disc of radius 120 on a clear ground, so that reduced copies have soft edges to
    // get right.
    const auto file = testing_support::writePng(stage_.writableDir(), "big.png", 300, 260, [](int x, int y) {
        const bool inside = (x - 150) * (x - 150) + (y - 130) * (y - 130) < 120 * 120;
        return Color4B(static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256), 200, inside ? 255 : 0);
    });
    ASSERT_FALSE(file.empty());
    engine::RefPtr<Texture2D> picture = Texture2D::createWithPngFile(file.string(), 300, 260);
    scene_->addChild(engine::LayerColor::create(Color4B(20, 40, 60, 255)));
    // Fractional positions make the drawing resample the picture instead of copying texels.
    Sprite* plain = addSprite(picture.get(), 200.4f, 300.2f);
    plain->setScale(0.25f);
    Sprite* tinted = addSprite(picture.get(), 500.6f, 900.3f);
    tinted->setScale(0.2f);
    tinted->setColor(Color3B{0, 0, 0});
    CairoRenderer renderer(1);
    // The scene stands still for these frames, which gives the renderer time to make the small
    // copies and then let the pixels go.
    for (int i = 0; i < 240; ++i) renderer.render(*scene_);
    EXPECT_TRUE(picture->isReleased());
    // A new renderer has no earlier frames or copies of its own, so its result serves as the
    // reference for the scene as it is now.
    auto fresh = [&] {
        CairoRenderer keeping(1);
        keeping.render(*scene_);
        keeping.render(*scene_);
        return testing_support::frameOf(keeping, 768, 1366);
    };
    // The scene has not changed since the last frame, so without this the renderer would have no
    // reason to draw it again.
    renderer.invalidate();
    renderer.render(*scene_);
    const testing_support::Frame released = testing_support::frameOf(renderer, 768, 1366);
    // Checked before fresh() runs, since another renderer then draws the same picture and may need
    // its pixels.
    EXPECT_TRUE(picture->isReleased()) << "a redraw takes the small copies";
    EXPECT_TRUE(testing_support::framesMatch(fresh(), released));

    // At 1.3 the picture is drawn larger than its own 300 x 260, so no reduced copy can serve.
    plain->setScale(1.3f);
    for (int i = 0; i < 3; ++i) renderer.render(*scene_);
    EXPECT_TRUE(picture->isDecoded());
    EXPECT_TRUE(testing_support::framesMatch(fresh(), testing_support::frameOf(renderer, 768, 1366)));
    // The middle of the disc must differ from the background color (20, 40, 60); two frames that
    // both lack the picture would match each other.
    EXPECT_NE(renderer.framePixel(200, 1366 - 300), 0xff14283cu);
}

// A picture drawn only small, plain and tinted, while it moves in and once it stands still, is
// decoded at that size and never whole, and draws exactly as one decoded whole; drawn large, it
// is decoded whole.
TEST_F(RendererStage, PicturesShownSmallAreDecodedOnlyAtThatSize) {
    // Outside the disc alpha runs from 0 to 127 instead of being clear, so the reduction also has
    // to get translucent texels right.
    const auto file = testing_support::writePng(stage_.writableDir(), "big.png", 420, 420, [](int x, int y) {
        const bool inside = (x - 210) * (x - 210) + (y - 210) * (y - 210) < 200 * 200;
        return Color4B(static_cast<std::uint8_t>(x * 7 % 256), static_cast<std::uint8_t>(y * 3 % 256), 200,
                       inside ? 255 : static_cast<std::uint8_t>(x % 128));
    });
    ASSERT_FALSE(file.empty());
    auto drawSmall = [&](Texture2D* picture, CairoRenderer& renderer, int frames) {
        // The helper runs twice on the one scene, so it clears what the first run left and both
        // runs draw the same things.
        scene_->removeAllChildren();
        scene_->addChild(engine::LayerColor::create(Color4B(20, 40, 60, 255)));
        Sprite* plain = addSprite(picture, 200.4f, 300.2f);
        plain->setScale(0.25f);
        Sprite* tinted = addSprite(picture, 500.6f, 900.3f);
        tinted->setScale(0.2f);
        tinted->setColor(Color3B{0, 0, 0});
        tinted->setOpacity(127);
        std::vector<testing_support::Frame> shown;
        for (int i = 0; i < frames; ++i) {
            // The sprite moves in from y 381.2 over 340.7 to 300.2 and rests from the third frame
            // on, so both moving and still drawings are recorded.
            plain->setPositionY(300.2f + static_cast<float>(std::max(0, 2 - i)) * 40.5f);
            renderer.render(*scene_);
            shown.push_back(testing_support::frameOf(renderer, 768, 1366));
        }
        return shown;
    };
    engine::RefPtr<Texture2D> whole = Texture2D::createWithPngFile(file.string(), 420, 420);
    // Decoding in full before the first drawing keeps the reference from being read at a reduced
    // size.
    whole->decode();
    CairoRenderer reference(1);
    const std::vector<testing_support::Frame> expected = drawSmall(whole.get(), reference, 5);

    engine::RefPtr<Texture2D> picture = Texture2D::createWithPngFile(file.string(), 420, 420);
    CairoRenderer renderer(1);
    const std::vector<testing_support::Frame> frames = drawSmall(picture.get(), renderer, 5);
    EXPECT_TRUE(picture->isDecoded());
    EXPECT_FALSE(picture->isDecodedWhole());
    // Pixels must be equal here, without the tolerance other tests allow, because both pictures go
    // through the same renderer type with one thread.
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_TRUE(frames[i].pixels == expected[i].pixels) << "frame " << i;

    Sprite* large = addSprite(picture.get(), 400, 700);
    // 420 * 0.8 = 336, more than the 210 of a copy halved once, so only the whole picture has
    // enough detail.
    large->setScale(0.8f);
    renderer.render(*scene_);
    EXPECT_TRUE(picture->isDecodedWhole());
}

TEST_P(BackEndStage, RenderTextureReadsBackRedInTheLowByte) {
    engine::RefPtr<engine::RenderTexture> target(engine::RenderTexture::create(4, 4));
    engine::RefPtr<Sprite> sprite(Sprite::createWithTexture(halves(4, 4, kRed, kBlue)));
    sprite->setPosition(2, 2);
    // The sprite is never added to the scene; it is visited by hand, and what it draws between
    // begin and end goes to the target.
    target->begin();
    sprite->visit(renderer(), engine::AffineTransform());
    target->end();
    const std::vector<std::uint32_t> pixels = target->readPixels();
    ASSERT_EQ(pixels.size(), 16u);
    // The words read back hold red in the low byte and blue in the third, the reverse of the
    // texture words. Opaque red, 0xffff0000 as a texel, therefore comes back as 0xff0000ff.
    EXPECT_EQ(pixels[0], 0xff0000ffu);   // red
    EXPECT_EQ(pixels[3], 0xffff0000u);   // blue
}

}  // namespace

// A picture that covers the frame opaquely makes what was drawn before it unnecessary; what
// shows through it (a clip, a faded or added picture) must still be drawn.
TEST_P(BackEndStage, WhatACoverHidesIsSkippedAndWhatShowsThroughIsNot) {
    struct Case {
        const char* name;
        std::uint8_t opacity;
        bool clipped;
        std::uint32_t outsideClip;  // at (100, 100)
        std::uint32_t inside;       // at (384, 683)
    };
    // Blue at opacity 128 over red leaves about 127 of red and adds 128 of blue, hence 0xff800080.
    // Inside a clip the cover hides only the clip's area, so the red at (100, 100) must still be
    // drawn.
    const Case cases[] = {
        {"opaque cover", 255, false, kBlue, kBlue},
        {"faded cover", 128, false, 0xff800080u, 0xff800080u},
        {"cover inside a clip", 255, true, kRed, kBlue},
    };
    engine::Renderer& renderer = this->renderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene_->removeAllChildren();
        engine::RefPtr<Texture2D> red = halves(768, 1366, kRed, kRed);
        engine::RefPtr<Texture2D> blue = halves(768, 1366, kBlue, kBlue);
        addSprite(red.get(), 384, 683);
        Sprite* cover = Sprite::createWithTexture(blue.get());
        cover->setPosition(384, 683);
        cover->setOpacity(c.opacity);
        if (c.clipped) {
            engine::ClippingNode* clip = engine::ClippingNode::create(engine::LayerColor::create(Color4B{255, 255, 255, 255}, 200, 200));
            // The 200 x 200 stencil reaches from (284, 583) to (484, 783), so the frame's middle
            // is inside it and (100, 100) outside.
            clip->getStencil()->setPosition(284, 583);
            clip->addChild(cover);
            scene_->addChild(clip);
        } else {
            scene_->addChild(cover);
        }
        renderer.render(*scene_);
        // Allows a difference of 2 in each channel, since back-ends may round the blend
        // differently.
        const auto near = [](std::uint32_t a, std::uint32_t b) {
            for (int shift = 0; shift < 32; shift += 8) {
                if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 2) return false;
            }
            return true;
        };
        EXPECT_TRUE(near(at(renderer, 100, 100), c.outsideClip)) << std::hex << at(renderer, 100, 100);
        EXPECT_TRUE(near(at(renderer, 384, 683), c.inside)) << std::hex << at(renderer, 384, 683);
    }
}

// A frame drawn again only where it changed equals the same frame drawn whole: pictures that
// move, turn, fade, come and go, inside a clip and under a stencil whose picture moves.
TEST_P(BackEndStage, FramesDrawnOnlyWhereTheyChangedEqualWholeFrames) {
    scene_->addChild(engine::LayerColor::create(Color4B(30, 40, 60, 255)));
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 8; ++i) sprites.push_back(addSprite(halves(60, 40, kRed, 0x80000080u), 80.0f + i * 80, 300));
    // The right half of the stencil has alpha 64, about 0.25, which is under the threshold of 0.5
    // set next, so only its left half lets the layer through.
    auto* clip = engine::ClippingNode::create(Sprite::createWithTexture(halves(120, 120, kWhite, 0x40404040u)));
    clip->setAlphaThreshold(0.5f);
    clip->addChild(engine::LayerColor::create(Color4B(250, 200, 20, 255)));
    scene_->addChild(clip);
    engine::Renderer& kept = renderer();
    for (int frame = 0; frame < 12; ++frame) {
        sprites[static_cast<std::size_t>(frame % 8)]->setRotation(static_cast<float>(frame) * 23);
        sprites[static_cast<std::size_t>((frame + 3) % 8)]->setPositionY(300.0f + static_cast<float>(frame) * 40);
        // A hidden sprite returns when its turn comes in a frame that is not a multiple of 3:
        // sprite 5 goes in frame 0 and is back in frame 8.
        sprites[static_cast<std::size_t>((frame + 5) % 8)]->setVisible(frame % 3 != 0);
        sprites[7]->setOpacity(static_cast<std::uint8_t>(255 - frame * 15));
        // The stencil jumps 100 points to the right in frame 7, so the places it leaves and enters
        // both have to be redrawn.
        clip->getStencil()->setPosition(200.0f + (frame > 6 ? 100.0f : 0.0f), 900);
        kept.render(*scene_);
        // Only frames 3, 7 and 11 are compared, so any mistake in the frames between has time to
        // pile up in the kept one.
        if (frame % 4 != 3) continue;
        std::string why;
        // A renderer made just now has no previous frame to build on and must draw the whole one.
        std::unique_ptr<engine::Renderer> whole = testing_support::makeRenderer(GetParam(), why);
        whole->render(*scene_);
        EXPECT_TRUE(testing_support::framesMatch(testing_support::frameOf(*whole, 768, 1366), testing_support::frameOf(kept, 768, 1366)))
            << "frame " << frame;
    }
}

// Runs each BackEndStage test once per listed back-end and puts the back-end's name into the test
// name.
INSTANTIATE_TEST_SUITE_P(BackEnds, BackEndStage, ::testing::ValuesIn(testing_support::allBackEnds()),
                         [](const auto& info) { return testing_support::nameOf(info.param); });
