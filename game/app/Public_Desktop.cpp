#include "app/Public_Desktop.h"

#include <string>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kVideoOverlayTag = 0x5644;  // "VD"

engine::Node* videoOverlay() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? scene->getChildByTag(kVideoOverlayTag) : nullptr;
}

}  // namespace

void Public_Desktop::showRewardBasedVideoAd(bool reopenBox) {
    engine::log("desktop: video advertisement (%s)", reopenBox ? "box re-open" : "reward");
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || videoPlaying_) return;
    videoPlaying_ = true;
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    auto* overlay = engine::LayerColor::create(engine::Color4B{0, 0, 0, 230});
    overlay->setPosition(origin);
    overlay->setContentSize(visible);
    scene->addChild(overlay, 1000, kVideoOverlayTag);
    auto* label = engine::Label::createWithTTF("VIDEO", "fonts/WRYH.ttf", 48);
    if (label) {
        label->setPosition(visible.width / 2, visible.height / 2);
        overlay->addChild(label);
    }
    auto remaining = std::make_shared<float>(kVideoSeconds);
    overlay->schedule(
        [this, label, remaining](float dt) {
            *remaining -= dt;
            if (label) label->setString("VIDEO " + std::to_string(static_cast<int>(*remaining + 0.999f)));
            if (*remaining <= 0) finishVideo();
        },
        0, "countdown");
}

bool Public_Desktop::finishVideo() {
    if (!videoPlaying_) return false;
    videoPlaying_ = false;
    if (engine::Node* overlay = videoOverlay()) overlay->removeFromParent();
    sendNotifiByAndroid();
    return true;
}

void Public_Desktop::createAndLoadRewardBasedVideo() { engine::log("desktop: load video advertisement"); }

bool Public_Desktop::openWIFISwitch() {
    engine::log("desktop: open the Wi-Fi settings");
    return false;
}

void Public_Desktop::singleShareSINA() { engine::log("desktop: share to Sina Weibo"); }
void Public_Desktop::singleShareWEIXIN() { engine::log("desktop: share to a WeChat chat"); }
void Public_Desktop::singleShareWEIXIN_CIRCLE() { engine::log("desktop: share to WeChat Moments"); }
