/*
 * Shows how many boxes the player holds and turns a tap on the box into an opening. refreshLayer
 * builds the whole screen from the stored count, so a new count is shown by rebuilding, not by
 * patching nodes. A tap passes through the touch layer to openBox, which starts the animation, and
 * a delayed action then lays an OpenBoxLayer on top. canOpenBox shuts that path from the accepted
 * tap until the next rebuild.
 */
#include "screens/boxes/kaixiangLayer.h"

#include <string>

#include "app/Public_universal.h"
#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/boxes/OpenBoxLayer.h"
#include "ui/QuickC.h"

namespace {

constexpr int kShopFunction = 4;
constexpr int kMostShown = 9999;
constexpr const char* kBoxPicture = "res/openBox/liwu_03.png";
constexpr const char* kDigitSheet = "res/openBox/xiangzishu02.png";
constexpr float kDigitWidth = 40;
constexpr float kDigitHeight = 70;
constexpr float kParticleSeconds = 1.25f;
constexpr float kHandOverSeconds = 1.8f;

// Decimal digits, most significant first; a single 0 for 0.
std::vector<int> digitsOf(int count) {
    // The loop body runs before the test, so 0 still yields one digit. 305 grows from the front as
    // {5}, {0, 5}, {3, 0, 5}. A negative count would give a negative digit, so changeBoxNumUI
    // clamps it first.
    std::vector<int> digits;
    do {
        digits.insert(digits.begin(), count % 10);
        count /= 10;
    } while (count > 0);
    return digits;
}

}  // namespace

kaixiangLayer* kaixiangLayer::create() { return engine::createNode<kaixiangLayer>(); }

bool kaixiangLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void kaixiangLayer::onEnter() {
    SceneLayer::onEnter();
    refreshLayer();
}

void kaixiangLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

// The cast also gives null for a parent of another type; openShop then does nothing.
Home* kaixiangLayer::home() const { return dynamic_cast<Home*>(getParent()); }

void kaixiangLayer::openShop() {
    if (Home* h = home()) h->jumpToFunctionInterface(kShopFunction);
}

engine::Menu* kaixiangLayer::addBuyButton(int z) {
    const std::string folder = Public_universal::getInstance()->getRootPath();
    return QuickC::addMenuImage(
        folder + "buy01_03.png", folder + "buy02_03.png", 384, visibleSize.height / 2 - 370, z, this,
        [this](engine::Ref*) { openShop(); }, false);
}

void kaixiangLayer::refreshLayer() {
    // The pointers below refer to children, so they are cleared together with the removal. An
    // opened-box screen laid on top is a child too and goes the same way. The digit pointers are
    // dropped later, in changeBoxNumUI, which both branches reach.
    removeAllChildren(true);
    boxSprite = nullptr;
    buyMenu_ = nullptr;
    canOpenBox = false;
    const float h = visibleSize.height;
    QuickC::addSprite("mainInterFace/bg.png", 384, h / 2, 0, this);
    const int boxes = DataHandle::getInstance()->getCurrentBoxNum();
    if (boxes == 0) {
        // With no boxes the picture is a menu button to the shop. boxSprite stays null and no
        // touch layer is added, so an opening cannot start.
        QuickC::addMenuImage(
            kBoxPicture, kBoxPicture, 384, h / 2 + 100, 2, this, [this](engine::Ref*) { openShop(); }, false);
        changeBoxNumUI(0);
        addBuyButton(1);
        return;
    }
    boxSprite = QuickC::addSprite(kBoxPicture, 384, h / 2 + 100, 2, this);
    buyMenu_ = addBuyButton(3);
    addBoxTouch();
    canOpenBox = true;
    changeBoxNumUI(boxes);
}

void kaixiangLayer::addBoxTouch() {
    // The listener is tied to a child layer, not to this screen, so each rebuild drops that layer
    // and adds a fresh one.
    auto* touchLayer = engine::Layer::create();
    addChild(touchLayer, 2);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        // The bounding box is in this layer's coordinates, hence the conversion of the touch. A
        // touch beside the box opens nothing but is claimed as well.
        if (canOpenBox && boxSprite &&
            boxSprite->getBoundingBox().containsPoint(convertToNodeSpace(touch->getLocation())))
            openBox();
        return true;
    };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, touchLayer);
}

void kaixiangLayer::openBox() {
    // Cleared first, so a second tap during the animation cannot start another opening;
    // refreshLayer sets it again.
    canOpenBox = false;
    boxSprite->setVisible(false);
    if (buyMenu_) buyMenu_->setVisible(false);
    const float y = visibleSize.height / 2 + 100;
    QuickC::addAnimature("kaixiang", "res/ani/kaixiang/kaixiang.ExportJson", 0, this, 384, y, 5, 0);
    engine::ParticleSystem* particles = engine::ParticleSystem::create("res/ani/kaixiangzi01/kaixiangzi01.plist");
    if (particles) {
        particles->setPosition(384, y);
        addChild(particles, 6);
    }
    // The particles and the box go together in refreshLayer, which also stops this action.
    boxSprite->runAction(
        engine::Sequence::create(engine::DelayTime::create(kParticleSeconds), engine::CallFunc::create([particles] {
                                     if (particles) particles->removeFromParent();
                                 })));
    engine::Director::getInstance()->getAudioEngine().playEffect("mp3/kaixiang.mp3", false, 1.0f, 0.0f, 1.0f);
    // Runs alongside the particle action, both counted from the tap: the particles go at 1.25 s
    // and the opened box appears at 1.8 s.
    boxSprite->runAction(engine::Sequence::create(engine::DelayTime::create(kHandOverSeconds),
                                                  engine::CallFunc::create([this] { showOpenedBox(); })));
}

void kaixiangLayer::showOpenedBox() {
    if (OpenBoxLayer* opened = OpenBoxLayer::create()) addChild(opened, 10);
}

void kaixiangLayer::changeBoxNumUI(int count) {
    if (count > kMostShown) {
        engine::log("box count %d shown as %d", count, kMostShown);
        count = kMostShown;
    }
    // This only forgets the sprites; refreshLayer has already removed the nodes themselves.
    boxDigitSprites.clear();
    const std::vector<int> digits = digitsOf(count < 0 ? 0 : count);
    // Each digit moves the start 20 to the left: three digits stand at x 324, 364 and 404.
    const float x0 = 384 - kDigitWidth / 2 * static_cast<float>(digits.size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The sheet holds the digits side by side from 0, so the cell of 7 starts at x 280.
        const engine::Rect cell(kDigitWidth * static_cast<float>(digits[i]), 0, kDigitWidth, kDigitHeight);
        engine::Sprite* digit = engine::Sprite::create(kDigitSheet);
        if (!digit) continue;
        digit->setTextureRect(cell);
        digit->setPosition(x0 + kDigitWidth * static_cast<float>(i), visibleSize.height / 2 - 220);
        addChild(digit, 2);
        boxDigitSprites.push_back(digit);
    }
}
