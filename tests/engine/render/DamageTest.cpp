#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/DamageRegion.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "support/FrameCompare.h"
#include "support/Stage.h"

using engine::Color3B;
using engine::Color4B;
using engine::Node;
using engine::PixelRect;
using engine::CairoRenderer;
using engine::Sprite;
using engine::Texture2D;
using engine::Vec2;

namespace {

// Rows of four colours with a soft edge, so that filtering and blending both show.
Texture2D* stripes(int width, int height, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = x < 3 || y < 3 ? 0x60u : 0xffu;
            // The row's quarter, 0 to 3, picks one byte of the multiplied seed. Seed 1 gives
            // 0x9e3779b1, so the first quarter has c = 0xb1 and the next 0x79; other seeds give
            // other colours. The product wraps at 32 bits, which is well defined for unsigned
            // values.
            const std::uint32_t c = ((seed * 2654435761u) >> ((y * 4 / height) * 8)) & 0xffu;
            // Colours are multiplied by alpha, so none exceeds it: with c = 177 and a = 96, red is
            // 66 and green 29.
            const std::uint32_t r = c * a / 255, g = (255 - c) * a / 255, b = (x * 255 / width) * a / 255;
            pixels[static_cast<std::size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return Texture2D::createWithPixels(pixels.data(), width, height);
}

// A backdrop over the whole design area, which stays while a list scrolls over it.
void addFixedBackdrop(engine::Scene* scene, std::uint32_t seed) {
    engine::RefPtr<Texture2D> backdrop = stripes(96, 170, seed);
    Sprite* back = Sprite::createWithTexture(backdrop.get());
    back->setScale(8);
    back->setPosition(384, 683);
    scene->addChild(back);
}

// A scene of every kind of drawing node, changed at random frame after frame.
class RandomScene {
public:
    RandomScene(engine::Scene* scene, unsigned seed) : scene_(scene), random_(seed) {
        // Textures come first because addSprite picks from them. They measure 40 x 30, 70 x 55,
        // 100 x 80 and 130 x 105.
        for (int i = 0; i < 4; ++i) textures_.emplace_back(stripes(40 + 30 * i, 30 + 25 * i, seed + i));
        scene_->addChild(engine::LayerColor::create(Color4B(30, 40, 50, 255)));
        for (int i = 0; i < 14; ++i) addSprite(scene_);

        auto* stencil = engine::LayerColor::create(Color4B(255, 255, 255, 255), 300, 260);
        clip_ = engine::ClippingNode::create(stencil);
        clip_->setInverted(true);
        for (int i = 0; i < 3; ++i) addSprite(clip_);
        scene_->addChild(clip_, 2);

        auto* softStencil = Sprite::createWithTexture(textures_[3].get());
        softStencil->setScale(2.5f);
        softClip_ = engine::ClippingNode::create(softStencil);
        // The soft edge of the picture has alpha 0x60, about 0.38, and so falls below the
        // threshold; the rest is opaque and passes.
        softClip_->setAlphaThreshold(0.5f);
        softClip_->setPosition(500, 900);
        for (int i = 0; i < 3; ++i) addSprite(softClip_);
        scene_->addChild(softClip_, 3);

        bar_ = engine::ProgressTimer::create(Sprite::createWithTexture(textures_[2].get()));
        bar_->setType(engine::ProgressTimer::Type::Bar);
        bar_->setMidpoint({0, 0.5f});
        bar_->setBarChangeRate({1, 0});
        bar_->setPosition(380, 200);
        scene_->addChild(bar_, 1);

        label_ = engine::Label::createWithTTF("1234", "fonts/Arial.ttf", 40);
        if (label_) {
            label_->setPosition(200, 1200);
            scene_->addChild(label_, 4);
        }

        engine::ParticleConfig sparks;
        sparks.maxParticles = 30;
        sparks.emissionRate = 20;
        sparks.life = 0.8f;
        sparks.speed = 120;
        sparks.angleVariance = 180;
        sparks.additive = true;
        particles_ = engine::ParticleSystem::createWithTotalParticles(30);
        particles_->setConfig(sparks);
        particles_->setTexture(textures_[0].get());
        particles_->setPosition(600, 400);
        scene_->addChild(particles_, 5);

        canvas_ = engine::RenderTexture::create(120, 90);
        canvas_->setPosition(100, 600);
        scene_->addChild(canvas_, 1);
        brush_ = Sprite::createWithTexture(textures_[1].get());
    }

    void calmDown() { particles_->stopSystem(); }
    void wakeUp() { particles_->resetSystem(); }

    // Between none and three changes, most of them small, as frames of a game are.
    void change() {
        const int count = pick(0, 3);
        for (int i = 0; i < count; ++i) changeOne();
    }

private:
    // Both ends are included. The random choices share one generator, so a seed replays the same
    // run within one build, and adding or removing a draw shifts the choices after it.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    float between(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

    void addSprite(Node* parent) {
        Sprite* s = Sprite::createWithTexture(textures_[static_cast<std::size_t>(pick(0, 3))].get());
        s->setPosition(between(0, 768), between(0, 1366));
        s->setRotation(pick(0, 2) == 0 ? 0 : between(0, 360));
        s->setScale(between(0.4f, 2.5f));
        parent->addChild(s, pick(-2, 2));
        sprites_.push_back(s);
    }

    // Needs a non-empty list. Case 8 below replaces the sprite it removes, so the count stays at
    // 20.
    Sprite* anySprite() { return sprites_[static_cast<std::size_t>(pick(0, static_cast<int>(sprites_.size()) - 1))]; }

    void changeOne() {
        Sprite* s = anySprite();
        switch (pick(0, 13)) {
            case 0: s->setPosition(s->getPosition() + Vec2(between(-30, 30), between(-30, 30))); break;
            case 1: s->setPosition(between(-100, 868), between(-100, 1466)); break;
            case 2: s->setRotation(s->getRotation() + between(-40, 40)); break;
            case 3: s->setScale(between(0.3f, 3)); break;
            case 4: s->setOpacity(static_cast<std::uint8_t>(pick(0, 255))); break;
            case 5: s->setColor(Color3B(static_cast<std::uint8_t>(pick(0, 255)), 200, static_cast<std::uint8_t>(pick(0, 255)))); break;
            case 6: s->setVisible(!s->isVisible()); break;
            case 7: s->getParent()->reorderChild(s, pick(-2, 2)); break;
            case 8: {
                Node* parent = s->getParent();
                // The parent is read and the pointer dropped from the list first, since removing
                // the sprite may destroy it.
                std::erase(sprites_, s);
                s->removeFromParent();
                addSprite(parent);
                break;
            }
            case 9: s->setTexture(textures_[static_cast<std::size_t>(pick(0, 3))].get()); break;
            case 10: bar_->setPercentage(between(0, 100)); break;
            case 11:
                clip_->getStencil()->setPosition(between(0, 500), between(0, 1100));
                softClip_->setPosition(between(200, 600), between(300, 1100));
                break;
            case 12:
                if (label_) label_->setString(std::to_string(pick(0, 99999)));
                break;
            case 13:
                // The canvas node does not move here; only the picture inside it changes, and the
                // renderer has to count that as damage too.
                brush_->setPosition(between(0, 120), between(0, 90));
                canvas_->begin();
                brush_->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
                canvas_->end();
                break;
        }
    }

    // The raw pointers are nodes that the scene tree keeps, so this object must not be used after
    // the scene is gone. brush_ is not in the tree and is held by its own reference.
    engine::Scene* scene_;
    std::mt19937 random_;
    std::vector<engine::RefPtr<Texture2D>> textures_;
    std::vector<Sprite*> sprites_;
    engine::ClippingNode* clip_ = nullptr;
    engine::ClippingNode* softClip_ = nullptr;
    engine::ProgressTimer* bar_ = nullptr;
    engine::Label* label_ = nullptr;
    engine::ParticleSystem* particles_ = nullptr;
    engine::RenderTexture* canvas_ = nullptr;
    engine::RefPtr<Sprite> brush_;
};

}  // namespace

// Damaged frames against whole ones of the same state: seeded scenes, random changes, with
// the tolerance bands are allowed (an antialiased edge may round a little differently).
TEST(Damage, ADamagedFrameEqualsAWholeOne) {
    // The design area of 768 by 1366 shrinks to about 0.375 of its size, so edges often fall
    // between pixels.
    constexpr int kWidth = 288;
    constexpr int kHeight = 512;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        testing_support::Stage stage(engine::Size(kWidth, kHeight));
        engine::Scene* scene = engine::Scene::create();
        stage.run(scene);
        RandomScene random(scene, seed);
        auto* director = engine::Director::getInstance();
        director->setRenderingEnabled(true);
        // The cast throws if the director draws with another kind of renderer, which fails the
        // test early. Rendering is switched on first so that the stage frames below really draw.
        auto& damaged = dynamic_cast<CairoRenderer&>(director->getRenderer());
        CairoRenderer whole(1);
        int partial = 0;
        int unchanged = 0;
        constexpr int kFrames = 600;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Calm spells, as when a player stops touching, must draw nothing.
            const bool calm = frame % 100 >= 90;
            // The system is stopped ten frames before the calm spell because particles already out
            // may still be moving. At the start of each hundred it is set going again.
            if (frame % 100 == 80) random.calmDown();
            if (frame % 100 == 0) random.wakeUp();
            if (!calm) random.change();
            stage.frames(1);
            // Without this the second renderer would also draw only what changed. Nothing alters
            // the scene between the two draws, so they show the same state.
            whole.invalidate();
            whole.render(*scene);
            const long long drawn = [&] {
                long long sum = 0;
                for (const PixelRect& r : damaged.lastDamage()) sum += r.area();
                return sum;
            }();
            // Counts frames that drew more than nothing and less than 288 * 512 = 147456 pixels.
            // More than 150 of the 600 must come out like this, and at least one must draw
            // nothing.
            partial += drawn > 0 && drawn < kWidth * kHeight ? 1 : 0;
            unchanged += drawn == 0 ? 1 : 0;
            const int worst = testing_support::worstChannel(damaged, whole);
            ASSERT_LE(worst, 3) << "frame " << frame;
        }
        // Otherwise the comparison proved nothing about damage.
        EXPECT_GT(partial, kFrames / 4);
        EXPECT_GT(unchanged, 0);
    }
}

TEST(Damage, NearbyRectanglesMergeAndAMostlyDamagedFrameIsDrawnWhole) {
    struct Case {
        const char* name;
        std::vector<PixelRect> added;
        std::vector<PixelRect> expected;
    };
    // A gap of 10 pixels is still merged, though the union of 5500 pixels is more than the 5000 of
    // the two parts. A rectangle partly outside is cut to the frame. The last case covers 768 x
    // 900, about 66 percent of the frame, and that already counts as most of it.
    const Case cases[] = {
        {"far apart stay apart", {{10, 10, 60, 60}, {400, 900, 460, 960}}, {{10, 10, 60, 60}, {400, 900, 460, 960}}},
        {"overlapping merge", {{10, 10, 60, 60}, {50, 50, 100, 100}}, {{10, 10, 100, 100}}},
        {"close together merge", {{10, 10, 60, 60}, {70, 10, 120, 60}}, {{10, 10, 120, 60}}},
        {"outside the frame is dropped", {{-50, -50, -10, -10}, {700, 1300, 900, 1500}}, {{700, 1300, 768, 1366}}},
        {"most of the frame is the frame", {{0, 0, 768, 900}}, {{0, 0, 768, 1366}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::DamageRegion region(768, 1366);
        for (const PixelRect& r : c.added) {
            region.add(static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1), static_cast<float>(r.y1));
        }
        region.simplify();
        EXPECT_EQ(region.rects(), c.expected);
    }
}

// Steps of two frames are paired in order by signature; what is left over is damaged.
TEST(Damage, StepsLeftUnpairedAreDamaged) {
    using engine::DamageMark;
    const DamageMark back{1, 0, 0, 768, 1366};
    const DamageMark big{2, 100, 100, 700, 900};
    const DamageMark bigMoved{3, 110, 100, 710, 900};
    const DamageMark dot{4, 20, 20, 30, 30};
    const DamageMark stencil{5, 20, 20, 30, 30, true};
    const DamageMark stencilMoved{6, 40, 20, 50, 30, true};
    struct Case {
        const char* name;
        std::vector<DamageMark> before;
        std::vector<DamageMark> now;
        std::vector<PixelRect> expected;
        bool sameSays = true;
    };
    // Both positions of the large step add up to about 92 percent of the frame, their union to 47.
    // When the callback denies a pair, both marks count as damage, here the whole frame by way of
    // back. A changed stencil also damages the whole frame, however small it is itself, as it can
    // alter what shows elsewhere.
    const Case cases[] = {
        {"alike", {back, big, dot}, {back, big, dot}, {}},
        // Together the two places cover more than most of the frame; merged they do not.
        {"a large step moved a little", {back, big, dot}, {back, bigMoved, dot}, {{100, 100, 710, 900}}},
        {"two steps swapped", {back, dot, big}, {back, big, dot}, {{20, 20, 30, 30}}},
        {"signatures agree but the steps differ", {back, dot}, {back, dot}, {{0, 0, 768, 1366}}, false},
        {"a stencil drawn otherwise", {back, stencil, dot}, {back, stencilMoved, dot}, {{0, 0, 768, 1366}}},
        {"a stencil drawn alike", {back, stencil, dot}, {back, stencil}, {{20, 20, 30, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto same = [&c](std::size_t, std::size_t) { return c.sameSays; };
        EXPECT_EQ(engine::DamageRegion::between(768, 1366, c.before, c.now, same).rects(), c.expected);
    }

    // Hundreds of small changes become their bounds rather than a long merge.
    std::vector<DamageMark> before;
    std::vector<DamageMark> now;
    // Thirty to a row make 20 rows. The last mark starts at 29 * 20 = 580 and 19 * 20 = 380 and is
    // 2 wide and high, which gives the expected 582 by 382. No signature occurs in both lists, so
    // nothing pairs.
    for (int i = 0; i < 600; ++i) {
        const auto x = static_cast<float>(i % 30) * 20;
        const auto y = static_cast<float>(i / 30) * 20;
        before.push_back(DamageMark{static_cast<std::uint64_t>(10 + i), x, y, x + 2, y + 2});
        now.push_back(DamageMark{static_cast<std::uint64_t>(1000 + i), x, y, x + 2, y + 2});
    }
    EXPECT_EQ(engine::DamageRegion::between(768, 1366, before, now).rects(), (std::vector<PixelRect>{{0, 0, 582, 382}}));
}

// A frame with nothing changed draws nothing, and a moved sprite damages where it was and
// where it is, not the whole frame.
TEST(Damage, OnlyWhatChangedIsDrawn) {
    testing_support::Stage stage;
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    engine::RefPtr<Texture2D> picture = stripes(50, 50, 7);
    Sprite* sprite = Sprite::createWithTexture(picture.get());
    sprite->setPosition(100, 1266);  // centre at frame (100, 100)
    scene->addChild(sprite);
    CairoRenderer renderer(1);
    renderer.render(*scene);
    ASSERT_EQ(renderer.lastDamage().size(), 1u);
    EXPECT_EQ(renderer.lastDamage().front(), (PixelRect{0, 0, 768, 1366}));
    renderer.render(*scene);
    EXPECT_TRUE(renderer.lastDamage().empty());

    sprite->setPosition(400, 1266);
    renderer.render(*scene);
    long long area = 0;
    PixelRect bounds;
    for (const PixelRect& r : renderer.lastDamage()) {
        area += r.area();
        bounds = bounds.unite(r);
    }
    // Each place is 50 pixels square; 54 allows two pixels of margin on each side. One rectangle
    // over both places would take at least 350 x 50 = 17500 pixels, far above this limit of 5832.
    EXPECT_LE(area, 2 * 54 * 54);
    EXPECT_LE(bounds.x0, 75);
    EXPECT_GE(bounds.x1, 425);
    EXPECT_LE(bounds.y0, 75);
    EXPECT_GE(bounds.y1, 125);
}

// A dragged list over a backdrop that stays: frames drawn from the kept content layer, moved and
// with only the strip that came into view drawn, against whole frames of the same state. The
// content is translucent, filtered, turned, clipped within and written; a picture lies over the
// view; steps are small, large, sideways, still, past a whole view, off whole pixels, and one
// comes with a change inside the list.
TEST(Damage, AScrolledListEqualsAWholeFrame) {
    testing_support::Stage stage;
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    addFixedBackdrop(scene, 11);
    auto* view = engine::ScrollView::create(engine::Size(600, 900));
    view->setDirection(engine::ScrollView::Direction::Both);
    view->setPosition(80, 250);
    view->setInnerContainerSize(engine::Size(900, 3000));
    scene->addChild(view);
    std::vector<engine::RefPtr<Texture2D>> pictures;
    for (int i = 0; i < 3; ++i) pictures.emplace_back(stripes(200 + 40 * i, 120, 20 + static_cast<unsigned>(i)));
    std::vector<Sprite*> rows;
    for (int i = 0; i < 16; ++i) {
        Sprite* row = Sprite::createWithTexture(pictures[static_cast<std::size_t>(i % 3)].get());
        row->setPosition(static_cast<float>(150 + 37 * (i % 5)), static_cast<float>(100 + 180 * i));
        row->setOpacity(i % 4 == 0 ? 200 : 255);
        if (i % 5 == 1) row->setScale(1.5f);
        if (i % 7 == 2) row->setRotation(17);
        view->addChild(row);
        rows.push_back(row);
        if (auto* label = engine::Label::createWithTTF("Row " + std::to_string(i), "fonts/Arial.ttf", 36)) {
            label->setPosition(row->getPosition() + Vec2(0, 70));
            view->addChild(label);
        }
    }
    auto* fill = engine::LayerColor::create(Color4B(200, 80, 40, 128), 300, 200);
    fill->setPosition(400, 1300);
    view->addChild(fill);
    auto* inner = engine::ScrollView::create(engine::Size(200, 150));
    inner->setPosition(500, 600);
    inner->addChild(Sprite::createWithTexture(pictures[1].get()));
    view->addChild(inner);
    Sprite* over = Sprite::createWithTexture(pictures[0].get());
    over->setPosition(384, 300);
    scene->addChild(over);

    auto* director = engine::Director::getInstance();
    director->setRenderingEnabled(true);
    auto& kept = dynamic_cast<CairoRenderer&>(director->getRenderer());
    CairoRenderer whole(1);
    // Steps of the offset and whether the frame moves the content layer and draws a strip:
    // not the first step nor one of a whole view. The content stays on whole pixels, so a half
    // step moves it by one or none. One step also tints a row in view.
    struct Step {
        float dx;
        float dy;
        bool strip;
    };
    const std::vector<Step> steps{{0, 1, false},    {0, 7, true},   {0, -3, true},  {0, 40, true},  {0, 0, false},
                                  {0, 12, true},    {5, 9, true},   {-30, 0, true}, {0, -2, true},  {0, -1000, true},
                                  {0, 0.5f, false}, {0, 4, true},   {0, 6, true},   {0, -6, true},  {0, 0.5f, true},
                                  {0, 3, true},     {0, 250, true}, {0, -2, true},  {0, 900, false}};
    view->setContentOffset(Vec2(-100, -1500));
    // Both renderers draw steadily sized pictures from copies made at that size.
    stage.frames(2);
    whole.render(*scene);
    int layered = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 13) rows[12]->setColor(Color3B(90, 200, 120));
        const Vec2 from = view->getContentOffset();
        view->setContentOffset(from + Vec2(steps[i].dx, steps[i].dy));
        const auto dx = static_cast<long long>(std::lround(std::fabs(view->getContentOffset().x - from.x)));
        const auto dy = static_cast<long long>(std::lround(std::fabs(view->getContentOffset().y - from.y)));
        stage.frames(1);
        whole.invalidate();
        whole.render(*scene);
        ASSERT_LE(testing_support::worstChannel(kept, whole), 3);
        if (steps[i].strip) {
            EXPECT_GT(kept.lastContentMoved(), 0);
            // Rows that came into view or changed their drawing are drawn too.
            EXPECT_GE(kept.lastContentDrawn(), 600 * dy + 900 * dx - dx * dy);
            EXPECT_LE(kept.lastContentDrawn(), 600 * dy + 900 * dx - dx * dy + 600 * 300);
            ++layered;
        } else {
            EXPECT_EQ(kept.lastContentMoved(), 0);
        }
    }
    EXPECT_EQ(layered, 15);
}

// On a frame smaller than the design a design unit is no whole number of pixels; the list's
// container is put on whole pixels, so that a drag still moves the layer. The rows are opaque
// but for their edges: most of the view is copied from the layer.
TEST(Damage, AListScrolledOnAScaledFrameMovesItsLayer) {
    testing_support::Stage stage(engine::Size(432, 768));
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    addFixedBackdrop(scene, 5);
    auto* view = engine::ScrollView::create(engine::Size(768, 1274));
    view->setInnerContainerSize(engine::Size(768, 3000));
    scene->addChild(view);
    engine::RefPtr<Texture2D> row = stripes(700, 150, 9);
    for (int i = 0; i < 16; ++i) {
        Sprite* s = Sprite::createWithTexture(row.get());
        s->setPosition(384, static_cast<float>(90 + 180 * i));
        view->addChild(s);
    }
    auto* director = engine::Director::getInstance();
    director->setRenderingEnabled(true);
    auto& kept = dynamic_cast<CairoRenderer&>(director->getRenderer());
    CairoRenderer whole(1);
    view->setContentOffset(Vec2(0, -1000));
    stage.frames(2);
    whole.render(*scene);
    int layered = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        view->setContentOffset(view->getContentOffset() + Vec2(0, i < 6 ? 10.0f : -7.0f));
        stage.frames(1);
        whole.invalidate();
        whole.render(*scene);
        ASSERT_LE(testing_support::worstChannel(kept, whole), 3);
        layered += kept.lastContentMoved() > 0 ? 1 : 0;
        if (kept.lastContentMoved() > 0) {
            EXPECT_GT(kept.lastContentCopied(), 432 * 700 / 2);
        }
    }
    EXPECT_GE(layered, 10);
}
