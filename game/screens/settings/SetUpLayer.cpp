/*
 * Builds the settings screen when it enters the stage and lays whatever its buttons open over it
 * as children at z 10: the about page, the language list and the share sheet. Captions are
 * children of the buttons' items, so a change of state has to replace the words as well as the
 * pictures. The sound switch reads its state from DataHandle, writes it back and sets the effects
 * volume at once. A share picks its bridge at the moment of the tap, by whether a Java VM is
 * present.
 */
#include "screens/settings/SetUpLayer.h"

#include <string>
#include <vector>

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
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "screens/language/SetLanguageLayer.h"
#include "ui/Caption.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

constexpr const char* kSoundOn = "res/setUp/yinyue01_03.png";
constexpr const char* kSoundOff = "res/setUp/yinyue02_03.png";
constexpr const char* kBack = "res/setUp/houtui_03.png";

constexpr engine::Color4B kWhite{255, 255, 255, 255};

// Where the pictures leave room for their words: beside the icon of a 300 x 110 button, below
// the icon of a 240 x 200 one and of a 100 x 100 share button.
struct CaptionPlace {
    // Centre and box are in the picture's own space, because the caption becomes a child of the
    // button's item. For kWideButton the words get x 94 to 282 of the 300 wide picture.
    engine::Vec2 centre;
    engine::Size box;
    float fontSize;
};
constexpr CaptionPlace kWideButton{{188, 57}, {188, 76}, 44};
constexpr CaptionPlace kTallButton{{120, 38}, {200, 48}, 36};
constexpr CaptionPlace kShareButton{{50, 19}, {86, 24}, 18};

// The same picture serves for the normal and the pressed state, so a press does not change the
// look.
engine::Menu* addButton(const std::string& picture, float x, float y, engine::Node* parent, int z,
                        const QuickC::Callback& tap) {
    return QuickC::addMenuImage(picture, picture, x, y, z, parent, tap, false);
}

// The button's only item carries the caption, so that it moves and scales with the picture.
void addCaption(engine::Menu* menu, const std::string& key, const CaptionPlace& place, engine::Color4B color) {
    // Accepts a null menu, which lets callers pass the result of addButton straight in.
    if (!menu || menu->getChildren().empty()) return;
    Caption::add(key, menu->getChildren().front(), place.centre, place.box, place.fontSize, color);
}

void setSoundCaption(engine::Menu* menu, bool on) {
    if (!menu || menu->getChildren().empty()) return;
    // The earlier words are found by name and must go first, or the new ones would be drawn over
    // them. On the first call there are none to find.
    if (engine::Node* old = menu->getChildren().front()->getChildByName(Caption::kName)) old->removeFromParent();
    addCaption(menu, on ? "settings.soundOn" : "settings.soundOff", kWideButton, kWhite);
}

// The about page's words, one paragraph under the other below the title of the picture.
void addAboutText(engine::Node* picture) {
    // Works in two passes: the labels are made and measured first, since the common scale depends
    // on their total height, and only then placed from the top down.
    constexpr float kWidth = 560;
    constexpr float kGap = 26;
    constexpr float kTop = 560;  // below the title, in the picture's own space
    constexpr float kRoom = 520;
    const int language = DataHandle::getInstance()->getLanguageIndex();
    std::vector<engine::Label*> labels;
    float height = 0;
    for (const char* key : {"about.swipe", "about.slots", "about.collect", "about.version"}) {
        engine::Label* label = engine::Label::createWithTTF(TextTable::getInstance()->text(key, language),
                                                            Caption::fontFor(language), 28, engine::Size(kWidth, 0),
                                                            engine::TextHAlign::Center, engine::TextVAlign::Top);
        if (!label) continue;
        label->setName(Caption::kName);
        // Three labels already made means this is the fourth, the version line as long as none
        // before it was skipped.
        if (labels.size() == 3) label->setTextColor(engine::Color4B{255, 213, 79, 255});
        // A gap is counted before each label but the first, so four labels have three gaps.
        height += label->getContentSize().height + (labels.empty() ? 0 : kGap);
        labels.push_back(label);
    }
    // A long translation makes every paragraph smaller alike, so that the page reads evenly.
    const float scale = height > kRoom ? kRoom / height : 1.0f;
    // Holds the top edge of the next paragraph. Unscaled, a first one 100 tall is centred at 510
    // and the next begins at 434.
    float y = kTop;
    for (engine::Label* label : labels) {
        const float h = label->getContentSize().height * scale;
        label->setScale(scale);
        label->setPosition(320, y - h / 2);
        picture->addChild(label, 1);
        y -= h + kGap * scale;
    }
}

// A swallowing listener on `node`; `began` runs for every touch that reaches it, which is claimed.
template <class Began>
void claimTouches(engine::Node* node, Began began) {
    // Returning true from onTouchBegan claims the touch, and swallowing keeps it from listeners
    // behind. Buttons on the node lie in front of it and so get their touches first.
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

// Works for a Bridge that can be built without arguments and has these three methods; the two
// bridges need no common base. The object lives only for the call.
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
    const bool soundOn = DataHandle::getInstance()->getIsPlayEffect();
    // The picture and the caption both come from the one flag read above, so they agree when the
    // screen opens.
    soundMenu = addButton(soundOn ? kSoundOn : kSoundOff, 384, h / 2 + 250, this, 1,
                          [this](engine::Ref*) { toggleSoundEffects(); });
    setSoundCaption(soundMenu, soundOn);
    addCaption(addButton("res/setUp/fenxiang.png", 604, h / 2, this, 1, [this](engine::Ref*) { share_ANDROID(); }),
               "settings.share", kTallButton, kWhite);
    addCaption(
        addButton("res/setUp/guanyu_03.png", 384, h / 2 - 250, this, 1, [this](engine::Ref*) { openAboutPage(); }),
        "settings.about", kWideButton, kWhite);
    addCaption(
        addButton("res/setUp/duoyuyan_03.png", 164, h / 2, this, 1, [this](engine::Ref*) { openLanguageList(); }),
        "settings.language", kTallButton, kWhite);
}

void SetUpLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

void SetUpLayer::toggleSoundEffects() {
    DataHandle& data = *DataHandle::getInstance();
    // The state to change to, not the present one; everything below uses it.
    const bool on = !data.getIsPlayEffect();
    if (soundMenu && !soundMenu->getChildren().empty()) {
        if (auto* item = dynamic_cast<engine::MenuItemSprite*>(soundMenu->getChildren().front())) {
            // Normal and pressed image each need a sprite of their own, since a node can have only
            // one parent.
            item->setNormalImage(engine::Sprite::create(on ? kSoundOn : kSoundOff));
            item->setSelectedImage(engine::Sprite::create(on ? kSoundOn : kSoundOff));
        }
    }
    setSoundCaption(soundMenu, on);
    // The flag is what the next onEnter reads; the volume set after it is what makes the change
    // audible now.
    data.setIsPlayEffect(on);
    engine::Director::getInstance()->getAudioEngine().setEffectsVolume(on ? 1.0f : 0.0f);
}

void SetUpLayer::openAboutPage() {
    const float h = visibleSize.height;
    auto* page = engine::Layer::create();
    addChild(page, 10);
    // Without the picture there is nowhere to put the text, but the page still opens and its back
    // button still closes it.
    if (engine::Sprite* picture = QuickC::addSprite("res/setUp/guanyuwomen.png", 384, h / 2, 0, page))
        addAboutText(picture);
    // Touches that miss the back button are taken and do nothing, so the settings buttons beneath
    // cannot be pressed through the page.
    claimTouches(page, [] {});
    addButton(kBack, 60, h - 50, page, 1, [page](engine::Ref*) { page->removeFromParent(); });
}

void SetUpLayer::openLanguageList() {
    if (auto* list = SetLanguageLayer::create()) addChild(list, 10);
}

void SetUpLayer::share_ANDROID() {
    // Black at alpha 128 of 255 dims the settings screen to about half while leaving it visible.
    auto* sheet = engine::LayerColor::create(engine::Color4B{0, 0, 0, 128});
    addChild(sheet, 10);
    constexpr engine::Color4B kGreen{27, 94, 32, 255};
    constexpr engine::Color4B kRed{183, 28, 28, 255};
    addCaption(
        addButton("res/setUp/fenxiang_1.png", 60, 70, sheet, 3, [](engine::Ref*) { shareTo(ShareTarget::WeChatChat); }),
        "share.wechat", kShareButton, kGreen);
    addCaption(addButton("res/setUp/fenxiang_2.png", 180, 70, sheet, 3,
                         [](engine::Ref*) { shareTo(ShareTarget::WeChatMoments); }),
               "share.moments", kShareButton, kGreen);
    addCaption(
        addButton("res/setUp/fenxiang_4.png", 300, 70, sheet, 3, [](engine::Ref*) { shareTo(ShareTarget::SinaWeibo); }),
        "share.weibo", kShareButton, kRed);
    // A touch beside the three buttons closes the sheet as soon as the finger goes down. The
    // buttons' own callbacks do not close it, so it stays open after a share.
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
