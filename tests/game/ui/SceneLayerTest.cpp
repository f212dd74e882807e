#include <gtest/gtest.h>

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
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

TEST(SceneLayerTest, PixelHitTestReadsThePicturesAlpha) {
    testing_support::GameStage stage;
    SceneLayer* layer = makeLayer();
    stage.run(sceneWith(layer));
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
