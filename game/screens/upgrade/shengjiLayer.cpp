/*
 * Lays out the upgrade screen and turns touches into upgrades, drawer moves and grid picks.
 * Entering builds the effects, the controls, the touch listener and the grid, then puts the
 * current spinner on the stand, which resets the upgrade. The start of a touch sets touchMode, and
 * the moves and the end of that touch act by it. The stand spinner's id and the drawer's state are
 * kept as node names, which the other methods read back.
 */
#include "screens/upgrade/shengjiLayer.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "ui/BackpackGrid.h"
#include "ui/Caption.h"
#include "ui/GoldCounter.h"
#include "ui/QuickC.h"

namespace {

// The layer rises this far to show the grid below its bottom edge.
constexpr float kDrawerLift = 400;
// The handle is renamed when the move ends, so for this tenth of a second drawerClosed() still
// gives the old state.
constexpr float kDrawerSeconds = 0.1f;
// A touch that travelled less than this is a tap.
constexpr float kTapTravel = 5;
constexpr float kCellScale = 0.25f;
constexpr float kPickedScale = 0.3f;
// Half the side of the square around a grid picture that takes a tap.
constexpr float kCellHalf = 62;
constexpr float kCellSide = 125;
constexpr float kHintMargin = 24;
constexpr float kHintPadding = 16;
constexpr const char* kHintPlate = "hintPlate";
// Black text on it has a contrast of about 19 : 1.
constexpr engine::Color4B kHintPlateColour{250, 246, 234, 255};

// Every owned spinner shows in the grid, in play or not: any of them can be upgraded.
bool owned(const SpinnerModel& model) { return model.isUnLocked; }

}  // namespace

shengjiLayer* shengjiLayer::create() { return engine::createNode<shengjiLayer>(); }

bool shengjiLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void shengjiLayer::onEnter() {
    SceneLayer::onEnter();
    // Laid out once: the screen is made anew every time it opens.
    if (goldData) return;
    // The order counts: setNewUpgradeSpinner ends in resetUpgradeData, which uses goldDrainNode
    // without a null check and sets the button, mask and bar, so these and goldData have to exist
    // by then.
    DataHandle* data = DataHandle::getInstance();
    addUpgradeEffects();
    goldData = std::make_unique<DataLabel>();
    // Shown plus drained gold equals the stored gold while nothing new is earned. With 500 stored
    // and half of a 100 upgrade drained, the tag is 450 and the name number 50.
    goldData->setTagN(data->getAllSpinnerGold());
    goldData->setNameN(0);
    changeGoldNumUI(goldData->getTagN());
    // 28 high: at 14 its lower edge is the screen's, none of it below.
    drawerHandle = QuickC::addSprite("res/mainInterFace/shanghua_02.png", 384, 14, 5, this);
    // Without the handle picture drawerClosed() is false, and then pressUpgradeButton does
    // nothing.
    if (drawerHandle) drawerHandle->setName("up");
    addUpgradeControls();
    languageIndex = data->getLanguageIndex();
    addTouchLayer();
    BackpacksInit();
    schedule([this](float dt) { monitorAndUpdateGoldNum(dt); }, 2.0f, "monitorAndUpdateGoldNum");
    setNewUpgradeSpinner(data->getCurrentSpinnerId());
    if (upgradeSpinner) upgradeSpinner->setPosition(384, visibleSize.height / 2);
}

void shengjiLayer::addUpgradeEffects() {
    const float h = visibleSize.height;
    whiteFlash = QuickC::addSprite("res/white.png", 384, h / 2, 6, this);
    if (whiteFlash) whiteFlash->setOpacity(0);
    upgradeParticles = engine::ParticleSystem::create("res/ani/shengji/shengji.plist");
    if (upgradeParticles) {
        upgradeParticles->setPosition(384, h / 2);
        upgradeParticles->setVisible(false);
        addChild(upgradeParticles, 4);
    }
    newBadge = QuickC::addSprite("res/upgrade/new_03.png", 384, 340, 5, this);
    if (newBadge) {
        newBadge->setVisible(false);
        // Inside the points of the star.
        Caption::add("upgrade.new", newBadge, engine::Vec2(70, 35), engine::Size(92, 40), 30,
                     engine::Color4B{255, 255, 255, 255});
    }
    // An empty node that carries the drain ticks, so they can be stopped and paused apart from the
    // actions of the bar and the spinner.
    goldDrainNode = engine::Node::create();
    addChild(goldDrainNode);
}

void shengjiLayer::addUpgradeControls() {
    // The screen's touch listener runs the button; its own call-back has nothing to do.
    upgradeButton = QuickC::addMenuImage("res/upgrade/shengji01_03.png", "res/upgrade/shengji02_03.png", 384, 180, 4,
                                         this, nullptr, false);
    if (upgradeButton && !upgradeButton->getChildren().empty()) {
        // Beside the arrow the picture draws at its left.
        Caption::add("upgrade.button", upgradeButton->getChildren().front(), engine::Vec2(194, 59),
                     engine::Size(196, 76), 44, engine::Color4B{255, 255, 255, 255});
    }
    upgradeBlockedMask = QuickC::addSprite("res/upgrade/shengji03_03.png", 384, 180, 5, this);
    progressBackground = QuickC::addSprite("res/upgrade/jindutiao_bg.png", 384, 280, 3, this);
    if (progressBackground) {
        const engine::Size size = progressBackground->getContentSize();
        QuickC::addSprite("res/upgrade/jindukuang_03.png", size.width / 2, size.height / 2, 3, progressBackground);
    }
    upgradeProgress = engine::ProgressTimer::create(engine::Sprite::create("res/upgrade/jindutiao_03.png"));
    if (upgradeProgress) {
        upgradeProgress->setType(engine::ProgressTimer::Type::Bar);
        // With the midpoint at the left edge and change along x only, the bar fills from left to
        // right at full height.
        upgradeProgress->setMidpoint(engine::Vec2(0, 0.5f));
        upgradeProgress->setBarChangeRate(engine::Vec2(1, 0));
        upgradeProgress->setPosition(384, 280);
        // pressUpgradeButton reads this percentage as the state of the upgrade: strictly between 0
        // and 100 means one has been started and not finished.
        upgradeProgress->setPercentage(0);
        addChild(upgradeProgress, 3);
    }
}

void shengjiLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

// An upgrade still running when the screen leaves costs nothing: without goldData, drainTick and
// upgradeSuccess return early, and upgradeSuccess is where the gold gets stored.
void shengjiLayer::onExitTransitionDidStart() {
    SceneLayer::onExitTransitionDidStart();
    unscheduleAllCallbacks();
    goldData.reset();
}

void shengjiLayer::addTouchLayer() {
    auto* touchLayer = engine::Layer::create();
    addChild(touchLayer, 5);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, touchLayer);
}

// Chooses what the whole touch is about: 2 when it starts on the handle, 1 when pressUpgradeButton
// starts or resumes an upgrade, else 0. The point is in the layer's space, so the handle is found
// at its own y of 14 even when the layer has risen.
bool shengjiLayer::onTouchBegan(engine::Touch* touch, engine::Event*) {
    // playSuccessEffect clears this flag; a touch begun before it is set again gets no moves and
    // no end here.
    if (!acceptsTouches) return false;
    const engine::Vec2 point = convertToNodeSpace(touch->getLocation());
    engine::log("touchPoint:%f,%f", static_cast<double>(point.x), static_cast<double>(point.y));
    touchMode = 0;
    touchTravel = 0;
    if (drawerHandle && drawerHandle->getBoundingBox().containsPoint(point)) {
        touchMode = 2;
    } else {
        pressUpgradeButton(point);
    }
    return true;
}

void shengjiLayer::onTouchMoved(engine::Touch* touch, engine::Event*) {
    const engine::Vec2 point = convertToNodeSpace(touch->getLocation());
    // Adds up the path, not the distance from the start: 3 out and 3 back make 6, which is no
    // longer a tap.
    touchTravel += static_cast<float>(pGetDistance(point, convertToNodeSpace(touch->getPreviousLocation())));
    if (touchMode == 1) {
        moveOnUpgradeButton(point);
    } else if (touchMode == 2) {
        // A step that would leave 0 to 400 is dropped whole: at 395 a move of 10 leaves the layer
        // at 395.
        const float y = getPositionY() + touch->getDelta().y;
        if (y >= 0 && y <= kDrawerLift) setPositionY(y);
    }
}

void shengjiLayer::onTouchEnded(engine::Touch* touch, engine::Event*) {
    if (touchMode == 1) releaseUpgradeButton();
    if (touchTravel < kTapTravel) {
        if (touchMode == 2) {
            drawerClosed() ? openDrawer() : closeDrawer();
        } else {
            pickFromBackpack(convertToNodeSpace(touch->getLocation()));
        }
    } else if (touchMode == 2) {
        // The name still tells where the drag began: a closed drawer let go at 60 opens fully, an
        // open one let go at 380 closes fully.
        if (drawerClosed() && getPositionY() < kDrawerLift) {
            openDrawer();
        } else if (!drawerClosed() && getPositionY() > 0) {
            closeDrawer();
        }
    }
}

bool shengjiLayer::drawerClosed() const { return drawerHandle && drawerHandle->getName() == "up"; }

void shengjiLayer::openDrawer() {
    runAction(engine::Sequence::create(engine::MoveTo::create(kDrawerSeconds, engine::Vec2(0, kDrawerLift)),
                                       engine::CallFunc::create([this] {
                                           drawerHandle->setName("down");
                                           drawerHandle->setTexture("res/mainInterFace/xiahua_02.png");
                                       })));
    showUpgradeControls(false);
    if (upgradeBlockedMask) upgradeBlockedMask->setVisible(false);
    // The layer rises by 400 and the spinner sinks by 250 within it, so on the screen it ends 150
    // higher than before.
    if (upgradeSpinner) upgradeSpinner->setPosition(384, visibleSize.height / 2 - 250);
}

void shengjiLayer::closeDrawer() {
    runAction(engine::Sequence::create(engine::MoveTo::create(kDrawerSeconds, engine::Vec2(0, 0)),
                                       engine::CallFunc::create([this] {
                                           drawerHandle->setName("up");
                                           drawerHandle->setTexture("res/mainInterFace/shanghua_02.png");
                                           showUpgradeControls(true);
                                           // A spinner picked while the drawer was open had its
                                           // mask left hidden by resetUpgradeData. The button's
                                           // enabled flag remembers whether it is blocked, so the
                                           // mask catches up from it here.
                                           if (upgradeBlockedMask && upgradeButton)
                                               upgradeBlockedMask->setVisible(!upgradeButton->isEnabled());
                                       })));
    if (upgradeSpinner) upgradeSpinner->setPosition(384, visibleSize.height / 2);
}

void shengjiLayer::showUpgradeControls(bool shown) {
    for (engine::Node* node : std::initializer_list<engine::Node*>{upgradeProgress, progressBackground, upgradeButton})
        if (node) node->setVisible(shown);
}

void shengjiLayer::pickFromBackpack(engine::Vec2 point) {
    for (std::size_t i = 0; i < backpackEntries.size(); ++i) {
        const CardslotDataHandle& entry = backpackEntries[i];
        engine::Node* picture = entry.spinnerNode;
        if (!picture || !picture->getParent()) continue;
        const engine::Vec2 c = convertToNodeSpace(picture->getParent()->convertToWorldSpace(picture->getPosition()));
        // A centre at y = -100 gives a square from -162 to -37. From a centre of 62 up the square
        // starts at 0 or above, and the check below skips the cell.
        const engine::Rect square(c.x - kCellHalf, c.y - kCellHalf, kCellSide, kCellSide);
        // Only cells of the revealed grid, below the layer's bottom edge, can be picked.
        if (square.origin.y >= 0 || !picture->isVisible() || !square.containsPoint(point)) continue;
        // A tap on the spinner already on the stand leaves a paused upgrade as it is.
        if (upgradeSpinner && upgradeSpinner->getName() == entry.currentSlotSpinnerId) continue;
        // Going through all entries shrinks the earlier pick again; the new one goes to 3 so that
        // its larger picture lies over its neighbours at 2.
        for (const CardslotDataHandle& other : backpackEntries) {
            if (!other.spinnerNode) continue;
            const bool picked = other.spinnerNode == picture;
            other.spinnerNode->setScale(picked ? kPickedScale : kCellScale);
            other.spinnerNode->setLocalZOrder(picked ? 3 : 2);
        }
        setNewUpgradeSpinner(entry.currentSlotSpinnerId);
        return;
    }
}

void shengjiLayer::setNewUpgradeSpinner(const std::string& spinnerId) {
    if (upgradeSpinner) {
        if (upgradeSpinner->getName() == spinnerId) return;
        upgradeSpinner->removeFromParent();
        // Stays null when the new spinner has no picture; resetUpgradeData then treats the stand
        // as a top model and blocks the button.
        upgradeSpinner = nullptr;
    }
    const float h = visibleSize.height;
    const std::string picture = DataHandle::getInstance()->getSpinnerInfoFromPlist(spinnerId, "SpinnerPrefer").asString();
    if (picture.empty()) {
        engine::warn("setNewUpgradeSpinner: spinner \"%s\" has no picture; the stand stays empty", spinnerId.c_str());
    } else if ((upgradeSpinner = QuickC::addSprite(picture, 384, h / 2, 2, this))) {
        upgradeSpinner->setName(spinnerId);
        upgradeSpinner->setPositionY(drawerClosed() ? h / 2 : h / 2 - 200);
    }
    resetUpgradeData();
}

// Draws the number and keeps no record of it: callers set goldData's tag to the same amount, which
// the next follow-up compares with the store.
void shengjiLayer::changeGoldNumUI(std::int64_t gold) {
    GoldCounter::draw(goldCounterSprites, gold, visibleSize.height - 200, this);
}

// The store keeps its full amount while an upgrade drains the counter, so the drained gold is
// added back before comparing. With 500 stored, 470 shown and 30 drained, earning 20 makes 520 -
// 500 = 20, and 490 is shown. Without the drained part the counter would jump to 520.
void shengjiLayer::monitorAndUpdateGoldNum(float) {
    if (!goldData) return;
    const std::int64_t gained =
        DataHandle::getInstance()->getAllSpinnerGold() - (goldData->getTagN() + goldData->getNameN());
    if (gained <= 0) return;
    goldData->setTagN(goldData->getTagN() + gained);
    changeGoldNumUI(goldData->getTagN());
}

void shengjiLayer::showTishiLabel(const std::string& text, int, int, const std::string& fontFile) {
    if (tishiLabel) {
        tishiLabel->setString(text);
    } else {
        tishiLabel = QuickC::addLabelTTF(text, 384, visibleSize.height / 2, this, 40, 10, fontFile);
        if (!tishiLabel) return;
        // The plate fades with the text.
        tishiLabel->setCascadeOpacityEnabled(true);
    }
    placeHintPlate();
    tishiLabel->setOpacity(0);
    // A fade still running from the last hint would otherwise go on beside the new one and could
    // end it early.
    tishiLabel->stopAllActions();
    tishiLabel->runAction(engine::Sequence::create(engine::FadeIn::create(0.1f), engine::DelayTime::create(1.0f),
                                                   engine::FadeOut::create(0.3f)));
}

void shengjiLayer::placeHintPlate() {
    // The black text would be lost on the dark screen and the spinner: a light plate lies
    // behind every glyph, and the long hints shrink until the plate keeps clear of the edges.
    const engine::Size text = tishiLabel->getContentSize();
    // For a visible width of 768 the room is 720. A text 800 wide gets a plate of 832 and the
    // scale 720 / 832, about 0.87; a text of 600 needs 632 and goes back to scale 1.
    const engine::Size plate(text.width + 2 * kHintPadding, text.height + 2 * kHintPadding);
    const float room = visibleSize.width - 2 * kHintMargin;
    tishiLabel->setScale(plate.width > room ? room / plate.width : 1.0f);
    if (tishiLabel->getChildByName(kHintPlate) == nullptr) {
        auto* light = engine::LayerColor::create(kHintPlateColour);
        light->setName(kHintPlate);
        tishiLabel->addChild(light, -1);
    }
    engine::Node* light = tishiLabel->getChildByName(kHintPlate);
    light->setContentSize(plate);
    // A colour layer is placed by its lower left corner, so this leaves 16 on each side of the
    // text.
    light->setPosition(-kHintPadding, -kHintPadding);
}

void shengjiLayer::BackpacksInit() {
    // Anchored at its top left corner, the background hangs below the layer's bottom edge and
    // comes into view as the layer rises.
    if (auto* background = QuickC::addSprite("res/mainInterFace/beibaobg_02.png", 0, 0, 0, this))
        background->setAnchorPoint(engine::Vec2(0, 1));
    QuickC::addSprite("res/mainInterFace/fengexian_02.png", 384, -17, 4, this);

    DataHandle* data = DataHandle::getInstance();
    backpackEntries = data->getBackpackInfoFromPlist();
    BackpackGrid::add(this, data->getSpinnerAllInfoFromPlist(), owned, backpackEntries, backpackScrollView,
                      backpackContainer);
}

// Reads the catalogue again, so upgradeSuccess calls it after setting the new model's owned flag.
void shengjiLayer::addOrRefreshBackpacks() {
    BackpackGrid::refresh(DataHandle::getInstance()->getSpinnerAllInfoFromPlist(), owned, backpackEntries);
}

double shengjiLayer::pGetDistance(engine::Vec2 a, engine::Vec2 b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}
