/*
 * Builds the row of five tabs on the Home screen and switches between Home and the feature screens
 * behind the other four. A touch is matched to a tab index, which then selects the pictures, the
 * screen to create and the tag it carries. currentFunctionLayer points at the open screen, or at
 * Home itself with tag 0, so the tag of whatever it points at tells which tab is open. The menu
 * has to be built before any switch, since switching needs all five button entries.
 */
#include <iterator>
#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/achievements/chengjiuLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "screens/shop/shangchengLayer.h"
#include "screens/upgrade/shengjiLayer.h"
#include "ui/Caption.h"
#include "ui/QuickC.h"

namespace {

constexpr int kFunctionCount = 5;

// The first five pictures show closed tabs, the next five the same tabs open, so the open picture
// of tab i is at i + 5.
constexpr const char* kFunctionImages[2 * kFunctionCount] = {
    "res/mainInterFace/tuoluojiemian01_01.png",     "res/mainInterFace/shengjijiemian01_02.png",
    "res/mainInterFace/kaixiangjiemian01_02.png",   "res/mainInterFace/chengjiujiemian01_02.png",
    "res/mainInterFace/shangchengjiemian01_02.png", "res/mainInterFace/tuoluojiemian02_01.png",
    "res/mainInterFace/shengjijiemian02_02.png",    "res/mainInterFace/kaixiangjiemian02_02.png",
    "res/mainInterFace/chengjiujiemian02_02.png",   "res/mainInterFace/shangchengjiemian02_02.png",
};

// Index 0 has no layer of its own, because Home itself is that function.
engine::Layer* createFunctionLayer(int index) {
    switch (index) {
        case 1: return shengjiLayer::create();
        case 2: return kaixiangLayer::create();
        case 3: return chengjiuLayer::create();
        case 4: return shangchengLayer::create();
        default: return nullptr;
    }
}

}  // namespace

void Home::addFiveFunctionMenu() {
    const float h = visibleSize.height;
    functionMenuImages.assign(std::begin(kFunctionImages), std::end(kFunctionImages));
    for (int i = 0; i < kFunctionCount; ++i) {
        // Tab centres at odd multiples of 76.8 split a width of 768 into five equal parts: 76.8,
        // 230.4 and so on up to 691.2.
        const auto x = static_cast<float>((2 * i + 1) * 76.8);
        // A button that could not be created is still pushed, which keeps positions equal to
        // function indices; later uses test for null.
        functionMenuButtons.push_back(QuickC::addSprite(functionMenuImages[i], x, h - 46, 20, this));
    }
    if (functionMenuButtons[0]) functionMenuButtons[0]->setTexture(functionMenuImages[kFunctionCount]);
    captionFunctionMenu();

    boxNumLabel = QuickC::addLabelTTF("", 400, h - 92, this, 24, 21, "fonts/WRYH.ttf");
    const int boxes = DataHandle::getInstance()->getCurrentBoxNum();
    // The frame update compares this tag with the stored count, so setting it here spares a second
    // drawing in the first frame.
    if (boxNumLabel) boxNumLabel->setTag(boxes);
    showBoxCount(boxes);

    // With Home as its own open function the pointer is usable from the start, and tag 0 marks the
    // first tab as open.
    currentFunctionLayer = this;
    setTag(0);
    addFunctionMenuTouch();
}

void Home::captionFunctionMenu() {
    // The room the tab pictures leave below their icons.
    constexpr float kCaptionY = 18;
    constexpr float kCaptionWidth = 138;
    constexpr float kCaptionHeight = 28;
    constexpr const char* kCaptions[kFunctionCount] = {"menu.spinner", "menu.upgrade", "menu.boxes", "menu.awards",
                                                       "menu.shop"};
    for (std::size_t i = 0; i < functionMenuButtons.size() && i < kFunctionCount; ++i) {
        engine::Sprite* button = functionMenuButtons[i];
        if (!button) continue;
        // Removing the earlier caption lets this be called again without stacking texts on a
        // button.
        if (engine::Node* old = button->getChildByName(Caption::kName)) old->removeFromParent();
        Caption::add(kCaptions[i], button, engine::Vec2(button->getContentSize().width / 2, kCaptionY),
                     engine::Size(kCaptionWidth, kCaptionHeight), 22, engine::Color4B{255, 255, 255, 255});
    }
}

void Home::addFunctionMenuTouch() {
    auto* touchLayer = engine::Layer::create();
    // An empty layer that only anchors the listener. At z 20 it lies above the feature screens at
    // 15, so the tabs get a touch first and stay usable while one is open.
    addChild(touchLayer, 20);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        // The buttons are children of Home and their bounding boxes are in its coordinates, so the
        // touch is converted to the same space.
        const int index = functionButtonAt(convertToNodeSpace(touch->getLocation()));
        // Returning false leaves a touch beside the tabs to the listeners below; a claimed one is
        // swallowed.
        if (index < 0) return false;
        if (currentFunctionLayer->getTag() != index) jumpToFunctionInterface(index);
        return true;
    };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, touchLayer);
}

int Home::functionButtonAt(engine::Vec2 point) const {
    for (std::size_t i = 0; i < functionMenuButtons.size(); ++i) {
        const engine::Sprite* button = functionMenuButtons[i];
        if (button && button->getBoundingBox().containsPoint(point)) return static_cast<int>(i);
    }
    return -1;
}

void Home::jumpToFunctionInterface(int index) {
    // The pictures are indexed up to i + 5 and the buttons up to 4, so a wrong index or a menu not
    // yet built is turned away first.
    if (index < 0 || index >= kFunctionCount || functionMenuButtons.size() != kFunctionCount) {
        engine::warn("jumpToFunctionInterface: no function %d", index);
        return;
    }
    const auto highlight = [this](int open) {
        for (int i = 0; i < kFunctionCount; ++i)
            if (functionMenuButtons[i])
                functionMenuButtons[i]->setTexture(functionMenuImages[i == open ? i + kFunctionCount : i]);
    };
    highlight(index);

    if (index == 0) {
        // Home is refreshed only on return from another screen, where gold, props or slots may
        // have changed.
        if (currentFunctionLayer->getTag() != 0) {
            closeFunctionLayer();
            refreshMainInfo();
        }
        setTag(0);
        return;
    }

    // The old screen goes before the new one is created, so two feature screens are not open
    // together.
    if (currentFunctionLayer->getTag() != 0) closeFunctionLayer();
    engine::Layer* layer = createFunctionLayer(index);
    if (!layer) {
        // The screen is not shown: the Home screen stays the open function.
        engine::warn("jumpToFunctionInterface: function %d could not be created", index);
        // Takes back the highlight set above; the previous screen is already closed by now.
        highlight(0);
        setTag(0);
        return;
    }
    currentFunctionLayer = layer;
    addChild(layer, 15);
    // The tag makes a second touch on the same tab do nothing and tells later switches that a
    // screen has to be closed.
    layer->setTag(index);
}

void Home::closeFunctionLayer() {
    engine::Layer* layer = currentFunctionLayer;
    // Pointed back at Home before the removal, so the member does not keep the address of a
    // removed layer.
    currentFunctionLayer = this;
    if (layer == this) return;
    // A feature screen may close itself from its own call-back: it lives until the frame ends.
    layer->retain();
    // Balances the retain later, when the autorelease pool is emptied, so removeChild does not
    // free the layer while its own code is still running.
    layer->autorelease();
    removeChild(layer, true);
}

void Home::refreshMainInfo() {
    auto* data = DataHandle::getInstance();
    addOrRefreshBackpacks();
    addOrRefreshSlots();
    // 0 and 1 are the same prop indices that startProp uses for speed and gold.
    changePropNumUI(data->getCurrentAutoSpeedPropNum(), 0);
    changePropNumUI(data->getCurrentGoldPropNum(), 1);
    changeGoldNumUI(data->getAllSpinnerGold());
}
