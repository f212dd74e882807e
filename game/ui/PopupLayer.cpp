#include "ui/PopupLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "ui/QuickC.h"

PopupLayer* PopupLayer::create(const std::string& text, const Action& confirm, engine::Node* parent, bool okOnly,
                               int fontSize, int z) {
    auto* popup = new (std::nothrow) PopupLayer();
    if (!popup || !popup->init(text, confirm, okOnly, fontSize)) {
        delete popup;
        return nullptr;
    }
    if (parent) parent->addChild(popup, z);
    popup->autorelease();
    return popup;
}

bool PopupLayer::init(const std::string& text, const Action& confirm, bool okOnly, int fontSize) {
    if (!engine::Layer::init()) return false;
    const std::string folder = "res/" + Public_universal::getInstance()->getRootPath();
    const float h = engine::Director::getInstance()->getVisibleSize().height;

    addChild(engine::LayerColor::create(engine::Color4B{0, 0, 0, 128}), 0);
    QuickC::addSprite("res/Popup/tanchuang_03.png", 384, h / 2, 0, this);
    if (engine::Label* label = QuickC::addLabelTTF(text, 384, h / 2 + 75, this, fontSize, 10, "fonts/WRYH.ttf")) {
        // Each line centred on the panel, not only the block.
        label->setAlignment(engine::TextHAlign::Center, engine::TextVAlign::Top);
        label->setTextColor(engine::Color4B{255, 255, 255, 255});
        fitOnPanel(label);
    }
    if (okOnly) {
        confirmMenu = addButton(folder + "ok", 384, h / 2 - 100, [this, confirm] { close(confirm); });
    } else {
        confirmMenu = addButton(folder + "yes", 242, h / 2 - 100, [this, confirm] { close(confirm); });
        addButton(folder + "no", 526, h / 2 - 100, [this] { close(cancelCallback); });
    }
    return true;
}

void PopupLayer::fitOnPanel(engine::Label* label) {
    // Inside the panel's frame and above the buttons: a 600 x 440 panel at H/2, buttons
    // reaching up to H/2 - 46, text centred at H/2 + 75.
    constexpr float kWidth = 540;
    constexpr float kHeight = 220;
    // A line a little too long keeps the caller's line breaks and shrinks; only a much longer
    // one is wrapped, into lines of about even width, so that the text never drops below 80 %
    // of its size for width alone.
    constexpr float kLeastScale = 0.8f;
    constexpr float kWidest = kWidth / kLeastScale;
    const float widest = label->getContentSize().width;
    if (widest > kWidest) {
        const float lines = std::ceil(widest / kWidest);
        label->setDimensions(engine::Size(std::min(kWidest, widest / lines + label->getFontSize()), 0));
    }
    const engine::Size size = label->getContentSize();
    if (size.width > kWidth || size.height > kHeight) {
        label->setScale(std::min(kWidth / size.width, kHeight / size.height));
    }
}

engine::Menu* PopupLayer::addButton(const std::string& picture, float x, float y, const Action& action) {
    return QuickC::addMenuImage(picture + "01_03.png", picture + "02_03.png", x, y, 1, this,
                                [action](engine::Ref*) { action(); }, false);
}

void PopupLayer::close(const Action& then) {
    // Removal may destroy the dialog together with the button that holds `then`.
    const Action action = then;
    removeFromParent();
    // An empty action only closes, instead of failing inside the button.
    if (action) action();
}

void PopupLayer::onEnter() {
    engine::Layer::onEnter();
    blocker_ = engine::EventListenerTouchOneByOne::create();
    blocker_->setSwallowTouches(true);
    blocker_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    blocker_->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    blocker_->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    blocker_->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(blocker_.get(), this);
}

void PopupLayer::onExit() {
    // Dropped here so that a dialog moved to another parent does not block twice.
    if (blocker_) engine::Director::getInstance()->getEventDispatcher().removeEventListener(blocker_.get());
    blocker_ = engine::RefPtr<engine::EventListenerTouchOneByOne>();
    engine::Layer::onExit();
}
