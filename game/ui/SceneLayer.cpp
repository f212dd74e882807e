/*
 * Sets up the common ground of a screen, covers it while a request runs, and reads single pixels
 * for hit tests. The layer is lifted to the visible origin once, in init, so children place
 * themselves from the visible bottom. The overlay is built on first demand and afterwards just
 * shown or hidden. The hit test draws a sprite's texture into a tiny render texture and reads the
 * alpha back from there.
 */
#include "ui/SceneLayer.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "ui/QuickC.h"
#include "ui/RtSprite.h"
#include "ui/TextTable.h"

bool SceneLayer::init() {
    if (!engine::Layer::init()) return false;
    requestWaitLayer = nullptr;
    auto* director = engine::Director::getInstance();
    visibleSize = director->getVisibleSize();
    visibleOrigin = director->getVisibleOrigin();
    setPosition(0, visibleOrigin.y);
    engine::log("visibleOrigin.y:%f", static_cast<double>(visibleOrigin.y));
    // Half the visible height, without visibleOrigin.y: the layer's own position already contains
    // that offset.
    QuickC::addSprite("mainInterFace/bg.png", 384, visibleSize.height / 2, 0, this);
    return true;
}

void SceneLayer::onEnter() { engine::Layer::onEnter(); }

void SceneLayer::onEnterTransitionDidFinish() { engine::Layer::onEnterTransitionDidFinish(); }

void SceneLayer::onExitTransitionDidStart() { engine::Layer::onExitTransitionDidStart(); }

void SceneLayer::onExit() {
    // The overlay is owned through the node tree; this is a plain pointer, so it is dropped when
    // the screen leaves the stage.
    requestWaitLayer = nullptr;
    engine::Layer::onExit();
}

void SceneLayer::showRequestWaitLayer() {
    if (requestWaitLayer) {
        requestWaitLayer->setVisible(true);
        return;
    }
    requestWaitLayer = engine::Layer::create();
    addChild(requestWaitLayer, 40);
    auto* shade = engine::LayerColor::create(engine::Color4B{0, 0, 0, 120});
    shade->setPosition(0, 0);
    requestWaitLayer->addChild(shade);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The listener stays registered while the overlay is hidden, so the claim depends on
    // visibility: returning false lets touches through to the screen again. The null test covers
    // the time after onExit has cleared the pointer.
    listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
        return requestWaitLayer && requestWaitLayer->isVisible();
    };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                                requestWaitLayer);
    // Looked up when the overlay is built, so showing it again keeps the wording of that moment's
    // language.
    QuickC::addLabelTTF(TextTable::getInstance()->text("wait.network"), 384, 512, requestWaitLayer, 24, 10,
                        "fonts/WRYH.ttf");
}

// Each call registers another listener, so one call per screen is enough. Unlike the overlay's
// listener, this one accepts unconditionally.
void SceneLayer::takeAllTouches() {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

void SceneLayer::hideRequestWaitLayer() {
    if (requestWaitLayer) requestWaitLayer->setVisible(false);
}

engine::Color4B SceneLayer::getRenderTexturePointColor(engine::RenderTexture* texture, engine::Vec2 point) {
    if (!texture) return {};
    const std::vector<std::uint32_t> pixels = texture->readPixels();
    const int x = static_cast<int>(point.x);
    const int y = static_cast<int>(point.y);
    const long index = static_cast<long>(texture->getPixelWidth()) * y + x;
    // x needs its own upper bound: in a picture 10 wide, (12, 0) would give index 12, which is
    // column 2 of row 1. A y that is too large shows up as an index past the end.
    if (x < 0 || y < 0 || x >= texture->getPixelWidth() || index >= static_cast<long>(pixels.size())) return {};
    const std::uint32_t word = pixels[static_cast<std::size_t>(index)];
    return engine::Color4B{static_cast<std::uint8_t>(word & 0xffu), static_cast<std::uint8_t>((word >> 8) & 0xffu),
                           static_cast<std::uint8_t>((word >> 16) & 0xffu), static_cast<std::uint8_t>(word >> 24)};
}

std::uint8_t SceneLayer::getSpriteOpAtPoint(engine::Sprite* sprite, engine::Vec2 point) {
    if (!sprite || !sprite->getTexture()) return 0;
    RtSprite* probe = RtSprite::createWithTexture(sprite->getTexture());
    if (!probe) return 0;
    probe->setAnchorPoint(engine::Vec2(0, 0));
    // Shifts the picture so that the wanted point falls on the single pixel: for (30, 12) the
    // lower left corner goes to (-30, -12). The identity transform below keeps the original
    // sprite's position, scale and rotation out of the result.
    probe->setPosition(-point.x, -point.y);
    engine::RefPtr<engine::RenderTexture> texture(engine::RenderTexture::create(1, 1));
    texture->begin();
    probe->visit(engine::Director::getInstance()->getRenderer(), engine::AffineTransform::identity());
    texture->end();
    return getRenderTexturePointColor(texture.get(), engine::Vec2(0, 0)).a;
}

// At height 1536 the result is (1536 + 1366) / 2 = 1451, which leaves 85 above and below the band;
// at 1024 it is 1024.
float SceneLayer::composedTop() const {
    constexpr float kDesignHeight = 1366;
    const float h = visibleSize.height;
    return h > kDesignHeight ? (h + kDesignHeight) / 2 : h;
}
