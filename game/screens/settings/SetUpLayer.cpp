/*
 * Builds the settings buttons and opens what they lead to. The sound switch works in place, on the
 * stored setting, its picture and the effects volume. The share sheet, the about page and the
 * language list are each laid over the screen as a child at z 10, so the buttons beneath stay as
 * they are and closing means removing that child. A share runs from a sheet button through
 * shareTo, which picks the bridge, to shareWith, which picks the bridge's call.
 */
#include "screens/settings/SetUpLayer.h"

#include <string>

#include "app/Public_Android.h"
#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/jni/JniHelper.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "screens/language/SetLanguageLayer.h"
#include "ui/QuickC.h"

namespace {

constexpr const char* kSoundOn = "res/setUp/yinyue01_03.png";
constexpr const char* kSoundOff = "res/setUp/yinyue02_03.png";
constexpr const char* kBack = "res/setUp/houtui_03.png";

// One picture serves both the normal and the pressed state, so a button whose look changes needs
// both images replaced, as in toggleSoundEffects.
engine::Menu* addButton(const std::string& picture, float x, float y, engine::Node* parent, int z,
                        const QuickC::Callback& tap) {
    return QuickC::addMenuImage(picture, picture, x, y, z, parent, tap, false);
}

// A swallowing listener on `node`; `began` runs for every touch that reaches it, which is claimed.
template <class Began>
void claimTouches(engine::Node* node, Began began) {
    // `began` is copied into the listener, because the touches arrive after this function has
    // returned.
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [began](engine::Touch*, engine::Event*) {
        began();
        return true;
    };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
}

// The bridge type is fixed at compile time, so each bridge must offer all three calls under the
// same names. A new ShareTarget needs a case here and a matching call in both bridges.
template <class Bridge>
void shareWith(SetUpLayer::ShareTarget target) {
    Bridge bridge;
    switch (target) {
        case SetUpLayer::ShareTarget::WeChatChat: bridge.singleShareWEIXIN(); break;
        case SetUpLayer::ShareTarget::WeChatMoments: bridge.singleShareWEIXIN_CIRCLE(); break;
        case SetUpLayer::ShareTarget::SinaWeibo: bridge.singleShareSINA(); break;
    }
}

}  // namespace

SetUpLayer* SetUpLayer::create() { return engine::createNode<SetUpLayer>(); }

bool SetUpLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void SetUpLayer::onEnter() {
    SceneLayer::onEnter();
    const float h = visibleSize.height;
    QuickC::addSprite("res/mainInterFace/bg.png", 384, h / 2, 0, this);
    addButton(kBack, 60, h - 50, this, 1, [this](engine::Ref*) { removeFromParent(); });
    // The first picture comes from the stored setting; the menu is kept so that toggleSoundEffects
    // can swap its images later.
    soundMenu = addButton(DataHandle::getInstance()->getIsPlayEffect() ? kSoundOn : kSoundOff, 384, h / 2 + 250, this,
                          1, [this](engine::Ref*) { toggleSoundEffects(); });
    addButton("res/setUp/fenxiang.png", 604, h / 2, this, 1, [this](engine::Ref*) { share_ANDROID(); });
    addButton("res/setUp/guanyu_03.png", 384, h / 2 - 250, this, 1, [this](engine::Ref*) { openAboutPage(); });
    addButton("res/setUp/duoyuyan_03.png", 164, h / 2, this, 1, [this](engine::Ref*) { openLanguageList(); });
}

void SetUpLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

void SetUpLayer::toggleSoundEffects() {
    DataHandle& data = *DataHandle::getInstance();
    // The new state is the opposite of the stored setting, not of the picture shown, so the switch
    // still works when the item cannot be found.
    const bool on = !data.getIsPlayEffect();
    if (soundMenu && !soundMenu->getChildren().empty()) {
        if (auto* item = dynamic_cast<engine::MenuItemSprite*>(soundMenu->getChildren().front())) {
            item->setNormalImage(engine::Sprite::create(on ? kSoundOn : kSoundOff));
            item->setSelectedImage(engine::Sprite::create(on ? kSoundOn : kSoundOff));
        }
    }
    // Both calls are needed: the stored flag decides the picture the next time onEnter runs, and
    // the volume call acts on the audio engine now.
    data.setIsPlayEffect(on);
    engine::Director::getInstance()->getAudioEngine().setEffectsVolume(on ? 1.0f : 0.0f);
}

void SetUpLayer::openAboutPage() {
    const float h = visibleSize.height;
    // The picture, the listener and the back button all belong to this layer, so removing it
    // closes the page in one step.
    auto* page = engine::Layer::create();
    addChild(page, 10);
    QuickC::addSprite("res/setUp/guanyuwomen.png", 384, h / 2, 0, page);
    // Nothing is run for a touch; claiming it is enough to keep it from the settings buttons
    // beneath.
    claimTouches(page, [] {});
    addButton(kBack, 60, h - 50, page, 1, [page](engine::Ref*) { page->removeFromParent(); });
}

void SetUpLayer::openLanguageList() {
    // The list removes itself with its own back button, so no pointer to it is kept here.
    if (auto* list = SetLanguageLayer::create()) addChild(list, 10);
}

void SetUpLayer::share_ANDROID() {
    // Black at alpha 128 of 255 dims the screen to about half and leaves it visible behind the
    // sheet.
    auto* sheet = engine::LayerColor::create(engine::Color4B{0, 0, 0, 128});
    addChild(sheet, 10);
    // shareTo is static, so the button callbacks need to capture neither this screen nor the
    // sheet.
    addButton("res/setUp/fenxiang_1.png", 60, 70, sheet, 3, [](engine::Ref*) { shareTo(ShareTarget::WeChatChat); });
    addButton("res/setUp/fenxiang_2.png", 180, 70, sheet, 3,
              [](engine::Ref*) { shareTo(ShareTarget::WeChatMoments); });
    addButton("res/setUp/fenxiang_4.png", 300, 70, sheet, 3, [](engine::Ref*) { shareTo(ShareTarget::SinaWeibo); });
    // The buttons stand in front of the sheet at z 3; a touch that gets past them to the sheet
    // closes it, buttons included.
    claimTouches(sheet, [sheet] { sheet->removeFromParent(); });
}

void SetUpLayer::shareTo(ShareTarget target) {
    // The Java part hands its VM over when it loads the library; without one there is no phone.
    if (engine::JniHelper::getJavaVM()) {
        shareWith<Public_Android>(target);
    } else {
        shareWith<Public_Desktop>(target);
    }
}
