/*
 * Assembles the main screen and runs its life cycle, with the gift box offer and the dialogs that
 * must stay put while the layer moves. onEnter prepares the stored data first, then builds the
 * nodes that show it and starts the income tick near its end. Once the transition has finished,
 * custom events are connected: they show or remove the gift box, count a rewarded box and renew
 * the menu captions. Leaving undoes this in two stages, callbacks when the transition starts and
 * listeners in onExit. Stored data is reached through DataHandle, advertising through
 * Public_universal.
 */
#include "home/Home.h"

#include <ctime>
#include <string>

#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerCustom.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "screens/language/SetLanguageLayer.h"
#include "screens/settings/SetUpLayer.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

constexpr const char* kGiftBoxShow = "_SPINNER_LITTLEGIFTBOX";
constexpr const char* kGiftBoxClose = "_SPINNER_CLOSEGIFTBOX";
constexpr const char* kVideoReward = "_GADRewardBasedVideoAd_PopWindow_Callback";
constexpr int kBoxFunction = 2;

// Local day of the month, 1 to 31, of the engine clock; 0 if the clock cannot be read.
int todayDayOfMonth() {
    const auto now = static_cast<std::time_t>(engine::Director::getInstance()->clock().seconds());
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_mday;
}

// (int)(r * -10 + 5) with r uniform in [0, 1): an offset from -5 to 5, truncated toward zero.
float trembleOffset() {
    // r = 0 gives 5, r = 0.25 gives 2 and r = 0.95 gives -4. Truncation maps everything between -1
    // and 1 to 0, so about a fifth of the draws leave the coordinate at its centre.
    const double r = engine::Director::getInstance()->random().nextDouble();
    return static_cast<float>(static_cast<int>(r * -10 + 5));
}

// Lets go of the dialogs that have left `home` since they were kept.
void forgetClosed(std::vector<engine::RefPtr<engine::Node>>& dialogs, const engine::Node* home) {
    // The RefPtr keeps a removed dialog alive, so its parent can still be asked for here; erasing
    // the entry gives up that hold.
    std::erase_if(dialogs, [home](const engine::RefPtr<engine::Node>& dialog) { return dialog->getParent() != home; });
}

}  // namespace

Home* Home::create() { return engine::createNode<Home>(); }

engine::Scene* Home::createScene() {
    auto* scene = engine::Scene::create();
    if (auto* layer = create()) scene->addChild(layer);
    return scene;
}

bool Home::init() {
    if (!SceneLayer::init()) return false;
    engine::log("WritablePath:%s", engine::Director::getInstance()->getFileUtils().getWritablePath().c_str());
    return true;
}

void Home::onEnter() {
    SceneLayer::onEnter();
    auto* data = DataHandle::getInstance();
    const float h = visibleSize.height;

    // The reset has to come before everything below, which reads the spinner id, prop counts, gold
    // and turns from the store.
    if (data->mayStartNewGame()) {
        data->resetAllData();
        openGuide(0);
    } else if (data->getIsGuideFinish()) {
        const int today = todayDayOfMonth();
        // Entering on a day other than the stored one sets the count of watched videos back to 0;
        // later entries that day find the same number and leave the count alone.
        if (today != data->getLastDayOpenData()) {
            CommitScope commit;
            data->setLastDayOpenData(today);
            data->setTodayWatchVideoAdTimes(0);
        }
    }
    // The audio engine starts at full volume; the stored switch decides, as it did last time.
    engine::Director::getInstance()->getAudioEngine().setEffectsVolume(data->getIsPlayEffect() ? 1.0f : 0.0f);

    addSpeedPropEffect();

    std::string spinnerId = data->getCurrentSpinnerId();
    if (spinnerId.empty()) spinnerId = "10001";
    setNewMainSpinner(spinnerId);

    settingsButton = QuickC::addMenuImage("res/setUp/shezhi_03.png", "res/setUp/shezhi_03.png", 40, h - 200, 5, this,
                                          [this](engine::Ref*) { openSettings(); }, false);

    auto* bridge = Public_universal::getInstance();
    bridge->initAdData();
    if (bridge->connectedToNetwork()) {
        bridge->createAndLoadInterstitial();
        bridge->createAndLoadRewardBasedVideo();
    }

    addTouchLayer();

    // The speed prop comes first, so its bar is entry 0 of propTimeBars and the gold prop's is
    // entry 1 when both bars can be made; the calls for the counts use the same 0 and 1.
    speedPropButton = addPropButton("res/mainInterFace/daojusu_03.png", h - 180, &Home::useSpeedProp);
    changePropNumUI(data->getCurrentAutoSpeedPropNum(), 0);
    goldPropButton = addPropButton("res/mainInterFace/daojuqian_03.png", h - 300, &Home::useGoldProp);
    changePropNumUI(data->getCurrentGoldPropNum(), 1);

    // A prop that was running when the screen last left ends here.
    {
        CommitScope commit;
        data->setCurrentGoldPropTime(0);
        data->setCurrentAutoSpeedPropTime(0);
    }

    drawerHandle = QuickC::addSprite("res/mainInterFace/shanghua_02.png", 384, 113, 3, this);
    if (drawerHandle) drawerHandle->setName("up");

    changeGoldNumUI(data->getAllSpinnerGold());
    const double circles = data->getAllCircleNum();
    // Turns, and the same total in degrees: 2.5 turns are kept as {2.5, 900}.
    circleTotals = {circles, circles * 360};

    BackpacksInit();
    addOrRefreshSlots();
    addFiveFunctionMenu();
    addSlotPayoutEffects();

    schedule([this](float dt) { adjustCircleNumUpdate(dt); }, "adjustCircleNumUpdate");
    countForegroundReturns();
}

void Home::countForegroundReturns() {
    // The listener holds its own share of the counter instead of the layer. Being tied to this
    // node, it is not among those that onExit removes by name.
    auto* listener = engine::EventListenerCustom::create(
        "_THE_GAME_RETURN_FOREGROUND", [returns = foregroundReturns](engine::EventCustom*) { ++*returns; });
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

void Home::addSpeedPropEffect() {
    const float h = visibleSize.height;
    speedPropEffect = QuickC::addSprite("res/mainInterFace/jiasudaoju.png", 384, h / 2, 0, this);
    if (!speedPropEffect) return;
    speedPropEffect->setVisible(false);
    engine::Sprite* effect = speedPropEffect;
    // Each jump is measured from the fixed centre (384, h / 2), so the offsets never add up and
    // the picture stays within 5 units of it on either axis.
    auto* jump = engine::CallFunc::create(
        [effect, h] { effect->setPosition(384 + trembleOffset(), h / 2 + trembleOffset()); });
    effect->runAction(engine::RepeatForever::create(engine::Sequence::create(jump, engine::DelayTime::create(0.01f))));
}

engine::Menu* Home::addPropButton(const std::string& picture, float y, void (Home::*action)()) {
    engine::Menu* button =
        QuickC::addMenuImage(picture, picture, 698, y, 6, this, [this, action](engine::Ref*) { (this->*action)(); }, false);
    if (!button || button->getChildren().empty()) return button;
    engine::Sprite* barPicture = engine::Sprite::create("res/mainInterFace/daojushijian_03.png");
    engine::ProgressTimer* bar = barPicture ? engine::ProgressTimer::create(barPicture) : nullptr;
    if (!bar) return button;
    bar->setType(engine::ProgressTimer::Type::Bar);
    bar->setMidpoint(engine::Vec2(0.5f, 0));
    // Grows from the bottom.
    bar->setBarChangeRate(engine::Vec2(0, 1));
    bar->setPosition(41, 41);
    bar->setPercentage(0);
    button->getChildren().front()->addChild(bar, 2);
    propTimeBars.push_back(bar);
    return button;
}

void Home::addSlotPayoutEffects() {
    const int n = static_cast<int>(cardSlots.size());
    if (n == 0) return;
    // Half the width of a slot on a row of 768 units, in whole units: with 3 slots w is 128 and
    // the centres are 128, 384 and 640; with 5 it is 76 and they run from 76 to 684.
    const int w = 384 / n;
    for (int i = 0; i < n; ++i) {
        const auto x = static_cast<float>(w * (2 * i + 1));
        engine::Armature* payout = QuickC::addAnimature("jiayi", "res/ani/jiayi/jiayi.ExportJson", 0, this, x, 50, 5, 0);
        if (payout) payout->setVisible(false);
        // A missing effect is kept as a null entry, so that index i means slot i in both lists;
        // readers must check for null.
        slotPayoutArmatures.push_back(payout);
        engine::ParticleSystem* sparkle = engine::ParticleSystem::create("res/ani/daojuqian/daojuqian.plist");
        if (sparkle) {
            addChild(sparkle, 5);
            sparkle->setPosition(x, 50);
            sparkle->setVisible(false);
        }
        slotGoldPropParticles.push_back(sparkle);
    }
}

void Home::openSettings() {
    if (auto* settings = SetUpLayer::create()) addChild(settings, 35);
}

void Home::keepOnScreen(engine::Node* dialog) {
    if (!dialog) return;
    forgetClosed(onScreenDialogs, this);
    onScreenDialogs.emplace_back(dialog);
    // Cancels the layer's own offset: with the layer at y = 300 and an origin of 0 the dialog is
    // put at -300. The dialog must already be a child of this layer, or the next pass of
    // forgetClosed drops it.
    dialog->setPositionY(visibleOrigin.y - getPositionY());
}

void Home::setPosition(const engine::Vec2& position) {
    SceneLayer::setPosition(position);
    forgetClosed(onScreenDialogs, this);
    for (const engine::RefPtr<engine::Node>& dialog : onScreenDialogs) dialog->setPositionY(visibleOrigin.y - position.y);
}

void Home::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    if (DataHandle::getInstance()->getIsGuideFinish()) openExtraProfit(true);

    auto& events = engine::Director::getInstance()->getEventDispatcher();
    events.addCustomEventListener(kGiftBoxShow, [this](engine::EventCustom*) { showGiftBox(); });
    events.addCustomEventListener(kGiftBoxClose, [this](engine::EventCustom*) { closeGiftBox(); });
    events.addCustomEventListener(kVideoReward, [this](engine::EventCustom*) {
        if (isFunctionOpen(kBoxFunction)) return;
        auto* data = DataHandle::getInstance();
        data->setCurrentBoxNum(data->getCurrentBoxNum() + 1);
    });
    events.addCustomEventListener(SetLanguageLayer::kClosedEvent, [this](engine::EventCustom*) { captionFunctionMenu(); });
}

bool Home::isFunctionOpen(int index) const { return currentFunctionLayer && currentFunctionLayer->getTag() == index; }

void Home::showGiftBox() {
    auto* bridge = Public_universal::getInstance();
    if (!bridge->connectedToNetwork() || !bridge->isRewardBasedVideoAdReady() || isFunctionOpen(kBoxFunction)) return;
    // One box at a time: a second button would replace the reference and leave the first one
    // on the screen with nothing able to remove it.
    if (giftBoxButton) return;
    giftBoxButton = QuickC::addMenuImage("res/openBox/liwu_03.png", "res/openBox/liwu_03.png", 500, 250, 29, this,
                                         [this](engine::Ref*) { offerGift(); }, false);
    // The button itself is scaled, so it stays at (500, 250); the menu around it stays at scale 1.
    if (giftBoxButton && !giftBoxButton->getChildren().empty()) giftBoxButton->getChildren().front()->setScale(0.3f);
}

void Home::closeGiftBox() {
    if (!giftBoxButton) return;
    // Can run inside the button's own tap, through offerGift. Clearing the reference at the end is
    // what lets showGiftBox put up the next box.
    giftBoxButton->setEnabled(false);
    removeChild(giftBoxButton, true);
    giftBoxButton = nullptr;
}

void Home::offerGift() {
    const std::string text = TextTable::getInstance()->text("home.giftOffer");
    keepOnScreen(PopupLayer::create(
        text, [] { Public_universal::getInstance()->showRewardBasedVideoAd(false); }, this, false, 40, 30));
    // Sent whatever the player goes on to answer, so the box leaves at the tap. It comes last
    // because its listener removes the button whose tap is still being handled.
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(kGiftBoxClose);
}

void Home::onExitTransitionDidStart() {
    SceneLayer::onExitTransitionDidStart();
    // Stops the income tick as soon as the transition out begins; onEnter schedules it again on
    // the next entry.
    unscheduleAllCallbacks();
}

void Home::onExit() {
    // These callbacks capture the layer and must not outlive its stay on the screen. Removal goes
    // by name, so an event newly connected in onEnterTransitionDidFinish needs its own line here.
    auto& events = engine::Director::getInstance()->getEventDispatcher();
    events.removeCustomEventListeners(kGiftBoxShow);
    events.removeCustomEventListeners(kGiftBoxClose);
    events.removeCustomEventListeners(kVideoReward);
    events.removeCustomEventListeners(SetLanguageLayer::kClosedEvent);
    SceneLayer::onExit();
    engine::log("退出游戏");
}
