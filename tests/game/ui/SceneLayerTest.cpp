#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Renderer.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/BackEnds.h"
#include "support/GameStage.h"
#include "ui/SceneLayer.h"

namespace {

engine::Scene* sceneWith(SceneLayer* layer) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    return scene;
}

SceneLayer* makeLayer() {
    auto* layer = new SceneLayer();
    EXPECT_TRUE(layer->init());
    layer->autorelease();
    return layer;
}

TEST(SceneLayerTest, StandsAtTheVisibleOriginWithItsBackgroundCentred) {
    testing_support::GameStage stage(engine::Size(768, 1224));  // shows design rows 71 to 1295
    SceneLayer* layer = makeLayer();
    stage.run(sceneWith(layer));
    EXPECT_FLOAT_EQ(layer->getPosition().y, 71);
    EXPECT_FLOAT_EQ(layer->visibleSize.height, 1224);
    ASSERT_FALSE(layer->getChildren().empty());
    const engine::Node* background = layer->getChildren().front();
    EXPECT_FLOAT_EQ(background->getPosition().x, 384);
    EXPECT_FLOAT_EQ(background->getPosition().y, 612);
    EXPECT_TRUE(stage.logged("visibleOrigin.y:71.000000"));
}

// The hit test draws through the director's renderer: the same answers are due on each back-end.
class PixelHitTest : public ::testing::TestWithParam<testing_support::BackEnd> {
protected:
    void SetUp() override {
        std::string why;
        std::unique_ptr<engine::Renderer> renderer = testing_support::makeRenderer(GetParam(), why);
        if (!renderer) GTEST_SKIP() << why;
        engine::Director::getInstance()->setRenderer(std::move(renderer));
        layer = makeLayer();
        stage.run(sceneWith(layer));
    }

    testing_support::GameStage stage;
    SceneLayer* layer = nullptr;
};

TEST_P(PixelHitTest, ReadsThePicturesAlpha) {
    engine::Sprite* spinner = engine::Sprite::create("spinner/01.png");
    ASSERT_NE(spinner, nullptr);
    const engine::Size size = spinner->getContentSize();
    // The picture is decoded by the first test, and answers as the one decoded at once does.
    ASSERT_FALSE(spinner->getTexture()->isDecoded());
    engine::Sprite* eager = engine::Sprite::createWithTexture(
        engine::Texture2D::createWithImage(engine::Image::fromPngFile(spinner->getTexture()->getPath())));
    ASSERT_NE(eager, nullptr);
    for (int i = 0; i < 49; ++i) {
        const engine::Vec2 point(size.width * static_cast<float>(i % 7 * 2 + 1) / 14, size.height * static_cast<float>(i / 7 * 2 + 1) / 14);
        EXPECT_EQ(layer->getSpriteOpAtPoint(spinner, point), layer->getSpriteOpAtPoint(eager, point)) << i;
    }
    struct Case {
        engine::Vec2 point;
        int alpha;
    };
    for (const Case& c : {Case{{2, 2}, 0}, Case{{size.width - 3, size.height - 3}, 0},
                          Case{{size.width / 2, size.height / 2}, 255}, Case{{-50, 10}, 0}}) {
        EXPECT_EQ(layer->getSpriteOpAtPoint(spinner, c.point), c.alpha) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(layer->getSpriteOpAtPoint(nullptr, {1, 1}), 0);
}

// Over a grid of points across the picture and past its edges, every answer is the alpha of
// the texel the point brings to the 1 x 1 texture: the picture is drawn at scale 1, so it is
// placed on whole pixels and the point rounds to the nearest texel.
TEST_P(PixelHitTest, AnswersAsThePictureIsOverAGrid) {
    const engine::RefPtr<engine::Sprite> spinner(engine::Sprite::create("spinner/03.png"));
    ASSERT_NE(spinner, nullptr);
    engine::Texture2D* picture = spinner->getTexture();
    const engine::Size size = spinner->getContentSize();
    int opaque = 0;
    for (float y = -2.25f; y < size.height + 2; y += 12.5f) {
        stage.frames(1);  // lets the hit tests' textures go
        for (float x = -2.75f; x < size.width + 2; x += 10.5f) {
            const int alpha = layer->getSpriteOpAtPoint(spinner.get(), {x, y});
            // y counts up from the picture's bottom, texel rows down from its top.
            const int texelX = static_cast<int>(std::lround(x));
            const int texelY = static_cast<int>(size.height) - 1 - static_cast<int>(std::lround(y));
            ASSERT_EQ(alpha, picture->alphaAt(texelX, texelY)) << x << ", " << y;
            opaque += alpha == 255;
        }
    }
    EXPECT_GT(opaque, 200);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, PixelHitTest, ::testing::ValuesIn(testing_support::allBackEnds()),
                         [](const auto& info) { return testing_support::nameOf(info.param); });

TEST(SceneLayerTest, RequestWaitOverlayIsMadeOnceAndHoldsTouchesWhileShown) {
    testing_support::GameStage stage;
    SceneLayer* layer = makeLayer();
    stage.run(sceneWith(layer));
    int reached = 0;
    auto* below = engine::EventListenerTouchOneByOne::create();
    below->onTouchBegan = [&reached](engine::Touch*, engine::Event*) { return ++reached > 0; };
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(below, layer);

    layer->showRequestWaitLayer();
    engine::Layer* overlay = layer->requestWaitLayer;
    layer->showRequestWaitLayer();
    EXPECT_EQ(layer->requestWaitLayer, overlay);
    EXPECT_EQ(overlay->getLocalZOrder(), 40);
    stage.tap({300, 300});
    EXPECT_EQ(reached, 0);

    layer->hideRequestWaitLayer();
    stage.tap({300, 300});
    EXPECT_EQ(reached, 1);
}

}  // namespace
