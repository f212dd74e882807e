/*
 * Builds small scenes, draws them with the CPU renderer and again with the GL one, and compares
 * the two frames. A builder function fills an empty scene with one sort of content; drawOn sets up
 * a stage, installs the renderer in the director, runs the builder, advances twenty frames and
 * reads the picture back. The parameterised suite runs the builders at three frame sizes. A last
 * test spoils the GL scene on purpose, to show that the comparison can fail. Where no GL renderer
 * can be made the tests skip themselves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/ProgramState.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ArmatureAnimation.h"
#include "engine/scene/ArmatureDataManager.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "support/BackEnds.h"
#include "support/FrameCompare.h"
#include "support/Stage.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::Node;
using engine::Scene;
using engine::Sprite;
using engine::Vec2;
using testing_support::BackEnd;
using testing_support::Frame;

// A picture with opaque edges, which shows how each back-end filters a border: four bands of
// colour, the last one half transparent.
engine::Texture2D* bands(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::uint32_t colours[] = {0xffd03020u, 0xff20a040u, 0xff3050e0u, 0x80806010u};
    for (int y = 0; y < height; ++y) {
        // The integer division gives the band number, 0 to 3, as x stays below width. With a width
        // of 90, columns 0 to 22 get colour 0, 23 to 44 colour 1, 45 to 67 colour 2 and 68 to 89
        // colour 3.
        for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = colours[x * 4 / width];
    }
    return engine::Texture2D::createWithPixels(pixels.data(), width, height);
}

Sprite* place(Node& parent, Sprite* sprite, Vec2 at, float rotation = 0, float scale = 1) {
    sprite->setPosition(at);
    sprite->setRotation(rotation);
    sprite->setScale(scale);
    parent.addChild(sprite);
    return sprite;
}

Sprite* spinner(const char* file = "spinner/01.png") { return Sprite::create(file); }

void sprites(Scene& scene) {
    place(scene, Sprite::create("mainInterFace/bg.png"), Vec2(384, 683));
    place(scene, spinner(), Vec2(200, 1100));
    place(scene, spinner(), Vec2(560, 1100), 33, 0.8f)->setColor(Color3B{255, 120, 40});
    place(scene, spinner(), Vec2(200, 780), -71, 0.21f)->setOpacity(150);
    place(scene, spinner("spinner/02.png"), Vec2(560, 780), 0, 0.37f);
    place(scene, spinner("spinner/03.png"), Vec2(384, 560), 0, 1.9f);
    Sprite* flipped = place(scene, Sprite::createWithTexture(bands(90, 40)), Vec2(150, 300), 12.5f, 1.3f);
    flipped->setFlippedX(true);
    place(scene, Sprite::createWithTexture(bands(90, 40)), Vec2(600, 300), 0, 0.7f)->setFlippedY(true);
    // The part runs from column 20 up to column 70 of 90, so it takes in some of each band, and
    // its borders lie inside the picture. Keep this sprite last: the comparison test at the end
    // picks it up as the scene's last child.
    place(scene, Sprite::createWithTexture(bands(90, 40), engine::Rect(20, 5, 50, 30)), Vec2(384, 200), 45);
}

void labels(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{40, 60, 90, 255}));
    const struct {
        const char* text;
        const char* font;
        float size, rotation;
        Color3B colour;
        Vec2 at;
    } texts[] = {{"Whirligo 1.00k", "fonts/WRYH.ttf", 40, 0, Color3B{255, 255, 255}, Vec2(384, 1200)},
                 {"两行\nTwo lines", "fonts/NotoSansHans-Regular.otf", 32, 0, Color3B{250, 200, 40}, Vec2(384, 900)},
                 {"Turned", "fonts/WRYH.ttf", 28, -20, Color3B{120, 255, 160}, Vec2(384, 600)},
                 {"small print", "fonts/MyriadPro Regular.otf", 13, 0, Color3B{200, 200, 255}, Vec2(384, 300)}};
    for (const auto& t : texts) {
        engine::Label* label = engine::Label::createWithTTF(t.text, t.font, t.size);
        // A fatal assertion leaves only this builder; drawOn carries on and draws what is there,
        // and the test is still marked as failed.
        ASSERT_NE(label, nullptr) << t.text;
        label->setPosition(t.at);
        label->setRotation(t.rotation);
        label->setColor(t.colour);
        scene.addChild(label);
    }
}

void progressBars(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{30, 30, 30, 255}));
    const struct {
        engine::ProgressTimer::Type type;
        Vec2 midpoint, rate;
        float percent;
        Vec2 at;
    } bars[] = {{engine::ProgressTimer::Type::Bar, {0, 0.5f}, {1, 0}, 37.3f, {384, 1200}},
                {engine::ProgressTimer::Type::Bar, {0.5f, 0}, {0, 1}, 61.7f, {200, 800}},
                {engine::ProgressTimer::Type::Radial, {0.5f, 0.5f}, {1, 1}, 29, {560, 800}},
                {engine::ProgressTimer::Type::Radial, {0.5f, 0.5f}, {1, 1}, 83, {384, 400}}};
    for (const auto& b : bars) {
        auto* bar = engine::ProgressTimer::create(b.type == engine::ProgressTimer::Type::Bar
                                                      ? Sprite::create("upgrade/jindutiao_03.png")
                                                      : spinner());
        ASSERT_NE(bar, nullptr);
        bar->setType(b.type);
        bar->setMidpoint(b.midpoint);
        bar->setBarChangeRate(b.rate);
        bar->setPercentage(b.percent);
        bar->setPosition(b.at);
        scene.addChild(bar);
    }
}

// The guide's hole: a dark layer everywhere but where a picture is opaque; beside it a plain
// clip with a threshold, and a clip inside a clip.
void clipping(Scene& scene) {
    place(scene, Sprite::create("mainInterFace/bg.png"), Vec2(384, 683));
    // Inverted, so the black layer is drawn where the stencil's alpha does not pass 0.05. At an
    // alpha of 128 of 255 it leaves about half of the background's light showing.
    auto* hole = engine::ClippingNode::create(spinner());
    hole->getStencil()->setPosition(384, 1000);
    hole->setAlphaThreshold(0.05f);
    hole->setInverted(true);
    hole->addChild(engine::LayerColor::create(Color4B{0, 0, 0, 128}), 1);
    scene.addChild(hole);

    // The stencil's own alpha counts against the threshold: 200 of 255 is about 0.78, above 0.5,
    // so the whole rectangle lets its children through.
    auto* outer = engine::ClippingNode::create(engine::LayerColor::create(Color4B{255, 255, 255, 200}, 300, 260));
    outer->getStencil()->setPosition(60, 250);
    outer->setAlphaThreshold(0.5f);
    auto* inner = engine::ClippingNode::create(Sprite::createWithTexture(bands(120, 120)));
    inner->getStencil()->setPosition(200, 380);
    inner->getStencil()->setRotation(30);
    inner->addChild(engine::LayerColor::create(Color4B{250, 230, 20, 255}));
    // Added before the inner clip, so that the yellow is drawn over the blue.
    outer->addChild(engine::LayerColor::create(Color4B{20, 40, 200, 255}));
    outer->addChild(inner);
    scene.addChild(outer);
}

void scrollView(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{20, 20, 50, 255}));
    auto* view = engine::ScrollView::create(engine::Size(500, 430.5f));
    // The fractions in position and height leave edges of the view between pixels even when one
    // design unit is one pixel, which tests how each back-end rounds a clip.
    view->setPosition(134.25f, 400.5f);
    view->setDirection(engine::ScrollView::Direction::Vertical);
    view->setInnerContainerSize(engine::Size(500, 1200));
    for (int i = 0; i < 10; ++i) {
        Sprite* cell = i % 2 ? spinner() : Sprite::createWithTexture(bands(120, 100));
        cell->setPosition(130.0f + static_cast<float>(i % 3) * 120, 60.0f + static_cast<float>(i) * 115);
        view->addChild(cell);
    }
    // The content is 1200 high and the view 430.5, so 769.5 can be scrolled. The call follows both
    // size settings because a percentage of that range needs them.
    view->scrollToPercentVertical(40, 0, false);
    scene.addChild(view);
}

void particles(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{10, 10, 30, 255}));
    for (const char* file : {"ani/kaixiangzi01/kaixiangzi01.plist", "ani/shengji/shengji.plist"}) {
        engine::ParticleSystem* system = engine::ParticleSystem::create(file);
        ASSERT_NE(system, nullptr) << file;
        system->setPosition(384, 683);
        scene.addChild(system);
    }
}

void armatures(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{60, 30, 30, 255}));
    auto& armatureData = engine::Director::getInstance()->getArmatureDataManager();
    const std::string file = engine::Director::getInstance()->getFileUtils().fullPathForFilename("ani/kaixiang/kaixiang.ExportJson");
    // The data must be loaded before an armature can be created by name. The path is resolved
    // through the search paths that drawOn adds before it calls a builder.
    ASSERT_TRUE(armatureData.addArmatureFileInfo(file));
    engine::Armature* armature = engine::Armature::create("kaixiang");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(384, 683);
    armature->getAnimation()->playWithIndex(0);
    scene.addChild(armature);
}

void fadeToWhite(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{0, 40, 80, 255}));
    // One state with one value serves both sprites. The RefPtr holds it until the function
    // returns; after that it is up to the sprites to keep it.
    engine::RefPtr<engine::ProgramState> state(engine::ProgramState::create("X__GRAY"));
    state->setUniformFloat("percent", 0.55f);
    place(scene, spinner(), Vec2(384, 1000))->setProgramState(state.get());
    place(scene, spinner(), Vec2(384, 500), 27, 1.2f)->setProgramState(state.get());
}

// A picture drawn into a render texture, shown as a node upright and turned.
void renderTexture(Scene& scene) {
    scene.addChild(engine::LayerColor::create(Color4B{50, 50, 50, 255}));
    engine::RenderTexture* target = engine::RenderTexture::create(200, 150);
    ASSERT_NE(target, nullptr);
    // The sprite is not put in the scene, so this reference keeps it alive through both drawings
    // below. It sits at the middle of the 200 by 150 target.
    engine::RefPtr<Sprite> drawn(spinner());
    drawn->setPosition(100, 75);
    drawn->setScale(0.5f);
    engine::RefPtr<engine::LayerColor> fill(engine::LayerColor::create(Color4B{200, 40, 40, 160}, 80, 40));
    // Between begin and end the visits draw into the target instead of the frame. With an identity
    // transform, positions count from the target's own origin. The fill is visited first, so the
    // sprite lies over it.
    target->begin();
    fill->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
    drawn->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
    target->end();
    target->setPosition(200, 1000);
    scene.addChild(target);
    engine::RenderTexture* turned = engine::RenderTexture::create(200, 150);
    turned->begin();
    drawn->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform());
    turned->end();
    turned->setPosition(450, 500);
    turned->setRotation(-15);
    turned->setScale(1.5f);
    scene.addChild(turned);
}

struct Case {
    const char* name;
    std::function<void(Scene&)> build;
};

// The comparison test at the end takes the first entry and changes its last sprite, so keep the
// sprites scene at the front.
const Case kCases[] = {
    {"sprites", sprites},     {"labels", labels},       {"progressBars", progressBars}, {"clipping", clipping},
    {"scrollView", scrollView}, {"particles", particles}, {"armatures", armatures},       {"fadeToWhite", fadeToWhite},
    {"renderTexture", renderTexture},
};

struct FrameSize {
    int width, height;
};

// One stage per back-end, with the director's renderer of that back-end: render textures draw
// through it. The scene is built anew on each, and drawn twice, so that pictures drawn steadily
// are placed alike; particles and animations are advanced the same frames on both.
Frame drawOn(BackEnd backEnd, FrameSize size, const Case& c, const std::function<void(Scene&)>& change = {}) {
    testing_support::Stage stage(engine::Size(static_cast<float>(size.width), static_cast<float>(size.height)));
    auto& files = engine::Director::getInstance()->getFileUtils();
    files.addSearchPath("res/");
    files.addSearchPath("fonts/");
    std::string why;
    std::unique_ptr<engine::Renderer> made = testing_support::makeRenderer(backEnd, why);
    // The tests that want GL check beforehand that it can be made and skip if not, so the empty
    // frame is a fallback rather than an expected result.
    if (!made) return {};
    // Take the reference before ownership moves to the director; the object itself stays where it
    // is. The director must have it before the builder runs, since the render texture scene draws
    // while it is being built.
    engine::Renderer& renderer = *made;
    engine::Director::getInstance()->setRenderer(std::move(made));
    Scene* scene = Scene::create();
    stage.run(scene);
    c.build(*scene);
    stage.frames(20);
    // Applied after the twenty frames and before both draws, so that both of them show the altered
    // state.
    if (change) change(*scene);
    renderer.render(*scene);
    renderer.render(*scene);
    return testing_support::frameOf(renderer, size.width, size.height);
}

class NodeKinds : public ::testing::TestWithParam<std::tuple<Case, FrameSize>> {
protected:
    void SetUp() override {
        std::string why;
        // A renderer is made and thrown away just to find out whether GL works here. A skip in
        // SetUp keeps the test body from running.
        if (!testing_support::makeRenderer(BackEnd::Gl, why)) GTEST_SKIP() << why;
    }
};

// Each kind of node drawn by the GL renderer as by the CPU one, within the stated tolerance,
// on frames that scale the design area down, not at all and up.
TEST_P(NodeKinds, DrawTheSameOnBothBackEnds) {
    const auto& [c, size] = GetParam();
    const Frame cpu = drawOn(BackEnd::Cpu, size, c);
    const Frame gl = drawOn(BackEnd::Gl, size, c);
    EXPECT_TRUE(testing_support::framesMatch(cpu, gl));
}

// Nine scenes at three sizes make 27 tests. For a design area of 768 by 1366 the sizes scale by
// about 0.70, 1 and 1.41.
INSTANTIATE_TEST_SUITE_P(
    Frames, NodeKinds,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(FrameSize{540, 960}, FrameSize{768, 1366}, FrameSize{1080, 1920})),
    [](const auto& info) {
        // Gives names such as sprites_540x960. They must be unique within the suite and hold only
        // letters, digits and underscores, which also binds the names in kCases.
        const FrameSize size = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
    });

// The comparison is strict enough to see one small picture gone, or moved by two pixels.
TEST(BackEndComparison, FailsWhenADrawIsMissingOrMisplaced) {
    std::string why;
    if (!testing_support::makeRenderer(BackEnd::Gl, why)) GTEST_SKIP() << why;
    // At this size a design unit is one pixel, so the shift below is by two pixels. The sprite
    // covers about 1500 of 1049088 pixels, or 0.14 percent, which a loose tolerance would easily
    // overlook.
    const FrameSize size{768, 1366};
    const Case& scene = kCases[0];
    const Frame cpu = drawOn(BackEnd::Cpu, size, scene);
    // The last sprite: a 50 x 30 part of a picture.
    const auto lastSprite = [](Scene& s) { return s.getChildren().back(); };
    const Frame missing = drawOn(BackEnd::Gl, size, scene, [&](Scene& s) { lastSprite(s)->setVisible(false); });
    EXPECT_FALSE(testing_support::framesMatch(cpu, missing));
    const Frame moved = drawOn(BackEnd::Gl, size, scene, [&](Scene& s) {
        Node* node = lastSprite(s);
        node->setPosition(node->getPosition() + Vec2(2, 0));
    });
    EXPECT_FALSE(testing_support::framesMatch(cpu, moved));
}

}  // namespace
