/*
 * Stands in for advertisements and shares by laying nodes over the running scene. A show call adds
 * its overlay under a fixed tag, unless no advertisement is ready, no scene runs or that overlay
 * already stands, and later state queries only look for the tag. The video ends through
 * finishVideo, called by its countdown or from outside, which removes the overlay and then posts
 * the reward events. The interstitial and the share notice remove themselves by an action and
 * report nothing.
 */
#include "app/Public_Desktop.h"

#include <memory>
#include <string>

#include "engine/actions/DelayTime.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "ui/Caption.h"
#include "ui/TextTable.h"

namespace {

// The overlay is the only record of a playing video, so a video never outlives its scene (or
// the director of a finished test) as a stale "playing" flag.
engine::Node* overlayTagged(int tag) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByTag(tag) : nullptr;
}

engine::Node* videoOverlay() { return overlayTagged(Public_Desktop::kVideoOverlayTag); }

// Whole seconds, rounded up by adding 0.999 before the cut: 3.0 shows 3, 2.1 becomes 3.099 and
// shows 3, 2.0 becomes 2.999 and shows 2. The last tick may pass a time just below zero, such as
// -0.01, which gives 0.989 and shows 0.
std::string countdownText(float remaining) {
    return TextTable::fill(TextTable::getInstance()->text("desktop.video"),
                           {std::to_string(static_cast<int>(remaining + 0.999f))});
}

// A video covers the game: nothing below may be touched while it plays.
void swallowTouches(engine::Node* overlay) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, overlay);
}

// The notice lives in the scene, not in the bridge: a share's bridge may be gone long before.
void showShareNotice(const std::string& text) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return;
    // One notice at a time: a second share within the two seconds replaces the first and gets the
    // full time for itself.
    if (engine::Node* old = scene->getChildByTag(Public_Desktop::kShareNoticeTag)) old->removeFromParent();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    auto* notice = engine::LayerColor::create(engine::Color4B{0, 0, 0, 190}, 560, 90);
    // With a visible width of 960 the 560 wide bar starts (960 - 560) / 2 = 200 from the left edge
    // of the visible area.
    notice->setPosition(origin.x + (visible.width - 560) / 2, origin.y + visible.height * 0.75f);
    // One above the advertisement overlays' order of 1000, so the notice is drawn over them.
    scene->addChild(notice, 1001, Public_Desktop::kShareNoticeTag);
    if (auto* label = engine::Label::createWithTTF(text, "fonts/WRYH.ttf", 36)) {
        label->setPosition(280, 45);
        Caption::fit(label, engine::Size(530, 80));
        notice->addChild(label);
    }
    notice->runAction(engine::Sequence::create(engine::DelayTime::create(Public_Desktop::kShareNoticeSeconds),
                                               engine::RemoveSelf::create()));
}

// `network` names it in the log, `networkText` is the key of its name on the notice.
void share(const char* network, const char* networkText) {
    engine::log("desktop: share to %s", network);
    TextTable& texts = *TextTable::getInstance();
    showShareNotice(TextTable::fill(texts.text("desktop.shared"), {texts.text(networkText)}));
}

}  // namespace

void Public_Desktop::showRewardBasedVideoAd(bool reopenBox) {
    engine::log("desktop: video advertisement (%s)", reopenBox ? "box re-open" : "reward");
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // Showing does not use the advertisement up: adReady_ changes through setAdReady alone, so
    // another video can follow without a load.
    if (!adReady_) {
        engine::log("desktop: no video advertisement is ready");
        return;
    }
    if (!scene || isVideoPlaying()) return;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    auto* overlay = engine::LayerColor::create(engine::Color4B{0, 0, 0, 230});
    overlay->setPosition(origin);
    overlay->setContentSize(visible);
    scene->addChild(overlay, 1000, kVideoOverlayTag);
    swallowTouches(overlay);
    auto* label = engine::Label::createWithTTF(countdownText(kVideoSeconds), "fonts/WRYH.ttf", 48);
    if (label) {
        // Relative to the overlay, which already stands at the visible origin, so the origin is
        // not added again.
        label->setPosition(visible.width / 2, visible.height / 2);
        overlay->addChild(label);
    }
    // Shared, so that the callback, whose captures are const, can still count down and any copy of
    // it counts on the same number. The callback also keeps this, so the bridge has to outlive the
    // overlay.
    auto remaining = std::make_shared<float>(kVideoSeconds);
    // The label is a child of the overlay, whose schedule this is, so it lives as long.
    overlay->schedule(
        [this, label, remaining](float dt) {
            *remaining -= dt;
            if (label) label->setString(countdownText(*remaining));
            // Last step of the tick, since finishVideo removes the overlay that owns this very
            // schedule.
            if (*remaining <= 0) finishVideo();
        },
        0, "countdown");
}

void Public_Desktop::showInterstitialAd() {
    engine::log("desktop: interstitial advertisement");
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!adReady_) {
        engine::log("desktop: no interstitial advertisement is ready");
        return;
    }
    // Looks only for its own tag, so a playing video does not keep an interstitial from opening.
    if (!scene || isInterstitialShowing()) return;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    auto* overlay = engine::LayerColor::create(engine::Color4B{20, 30, 60, 230});
    overlay->setPosition(engine::Director::getInstance()->getVisibleOrigin());
    overlay->setContentSize(visible);
    scene->addChild(overlay, 1000, kInterstitialOverlayTag);
    swallowTouches(overlay);
    const std::string advert = TextTable::getInstance()->text("desktop.advert");
    if (auto* label = engine::Label::createWithTTF(advert, "fonts/WRYH.ttf", 72)) {
        label->setPosition(visible.width / 2, visible.height / 2);
        overlay->addChild(label);
    }
    overlay->runAction(engine::Sequence::create(engine::DelayTime::create(kInterstitialSeconds), engine::RemoveSelf::create()));
}

bool Public_Desktop::isInterstitialShowing() const { return overlayTagged(kInterstitialOverlayTag) != nullptr; }

bool Public_Desktop::isVideoPlaying() const { return videoOverlay() != nullptr; }

// The overlay goes before the events are posted, so a listener already finds isVideoPlaying false
// and may start the next video. A second call finds no overlay and returns false, which keeps the
// reward to one per video.
bool Public_Desktop::finishVideo() {
    engine::Node* overlay = videoOverlay();
    if (!overlay) return false;
    overlay->removeFromParent();
    sendNotifiByAndroid();
    return true;
}

void Public_Desktop::createAndLoadRewardBasedVideo() { engine::log("desktop: load video advertisement"); }

bool Public_Desktop::openWIFISwitch() {
    engine::log("desktop: open the Wi-Fi settings");
    return false;
}

void Public_Desktop::singleShareSINA() { share("Sina Weibo", "desktop.shareWeibo"); }
void Public_Desktop::singleShareWEIXIN() { share("a WeChat chat", "desktop.shareChat"); }
void Public_Desktop::singleShareWEIXIN_CIRCLE() { share("WeChat Moments", "desktop.shareMoments"); }
