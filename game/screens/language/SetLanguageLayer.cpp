/*
 * Shows one picture button per language, highlights the one in force and stores the index that is
 * tapped. Entering builds the buttons in table order into languageMenus, so a position in that
 * list stands for the same row of the table. Each menu's name records the picture it shows, and a
 * tap reads those names to find what has to go back to normal. The index itself goes through
 * static functions to DataHandle; the screen keeps no copy of it.
 */
#include "screens/language/SetLanguageLayer.h"

#include <algorithm>
#include <string>

#include "app/Public_universal.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Language.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Sprite.h"
#include "ui/QuickC.h"

namespace {

struct LanguageEntry {
    // Doubles as the name of a menu that is not highlighted, so it must differ from `selected` in
    // each row.
    const char* normal;
    const char* selected;
    // Compared whole with the device's code: "pt" matches, a longer form such as "pt-BR" would
    // not.
    const char* deviceCode;
    const char* logName;
};

// In index order, which is also the order of "LanguageArr".
constexpr LanguageEntry kEntries[SetLanguageLayer::kLanguageCount] = {
    {"zhongwen01_03.png", "zhongwen02_03.png", "zh", "Chinese"},
    {"yingyu01_03.png", "yingyu02_03.png", "en", "English"},
    {"deyu01_03.png", "deyu02_03.png", "de", "German"},
    {"eyu01_03.png", "eyu02_03.png", "ru", "Russian"},
    {"fayu01_03.png", "fayu02_03.png", "fr", "French"},
    {"putaoyayu01_03.png", "putaoyayu02_03.png", "pt", "PORTUGUESE"},
    {"xibanyayu01_03.png", "xibanyayu02_03.png", "es", "Spanish"},
};

constexpr float kEntryScale = 0.8f;

bool isEntry(int index) { return index >= 0 && index < SetLanguageLayer::kLanguageCount; }

// Shrinks the one-item menu about its item's centre, so the entry keeps its place.
void scaleAboutItem(engine::Menu* menu, engine::Vec2 itemCentre, float scale) {
    const engine::Size size = menu->getContentSize();
    // The size is a divisor in the next step, so an empty menu is left unscaled.
    if (size.width <= 0 || size.height <= 0) return;
    // The anchor is a fraction of the menu's size: an item at (384, 660) in a 768 x 1000 menu
    // gives (0.5, 0.66), the point that stays put while the rest shrinks towards it.
    menu->setAnchorPoint(engine::Vec2(itemCentre.x / size.width, itemCentre.y / size.height));
    menu->setPosition(itemCentre);
    menu->setScale(scale);
}

}  // namespace

SetLanguageLayer* SetLanguageLayer::create() { return engine::createNode<SetLanguageLayer>(); }

bool SetLanguageLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void SetLanguageLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    const float h = visibleSize.height;
    // Centred on the visible area like the base background: at a fixed height its edge would
    // show against the one beneath on tall screens.
    QuickC::addSprite("mainInterFace/bg.png", 384, h / 2, 0, this);
    QuickC::addMenuImage("res/setUp/houtui_03.png", "res/setUp/houtui_03.png", 60, h - 50, 1, this,
                         [this](engine::Ref*) { removeFromParent(); }, false);
    // Buttons are appended, so the list has to start empty for positions to equal language
    // indexes.
    languageMenus.clear();
    for (int i = 0; i < kLanguageCount; ++i) addLanguageButton(i);

    // While getFirstOpen() holds, the device's language is highlighted but not stored; only a tap
    // writes an index.
    const int current = Public_universal::getInstance()->getFirstOpen() ? getDeviceLanguage() : getLanguage();
    if (isEntry(current)) {
        showEntry(current, true);
    } else {
        engine::warn("language index %d has no entry; none is highlighted", current);
    }
    takeAllTouches();
}

void SetLanguageLayer::onExit() {
    SceneLayer::onExit();
    // Goes out whether or not a language was tapped, so a listener has to read the stored index to
    // learn the choice.
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(kClosedEvent);
}

void SetLanguageLayer::addLanguageButton(int index) {
    const LanguageEntry& entry = kEntries[index];
    // 160 apart where there is room; a short frame (a tablet's crop) draws them closer, so the
    // first and the last stay wholly on screen.
    const float step = std::min(160.0f, (visibleSize.height - 200) / 6);
    // Index 3 stands at mid-height and index 0 on top. For a height of 1000 the step is 800 / 6,
    // about 133, which puts the first at 900 and the last at 100; from 1160 upwards the step is
    // the full 160.
    const engine::Vec2 place(384, visibleSize.height / 2 + step * static_cast<float>(3 - index));
    engine::Menu* menu =
        QuickC::addMenuImage(std::string("LanguageSet/") + entry.normal, std::string("LanguageSet/") + entry.selected,
                             place.x, place.y, 1, this, [this, index](engine::Ref*) { chooseLanguage(index); }, false);
    if (!menu) return;
    scaleAboutItem(menu, place, kEntryScale);
    menu->setName(entry.normal);
    languageMenus.push_back(menu);
}

void SetLanguageLayer::showEntry(int index, bool selected) {
    // The cast turns a negative index into a huge one, so this single comparison rejects both
    // ends.
    if (static_cast<std::size_t>(index) >= languageMenus.size()) return;
    engine::Menu* menu = languageMenus[static_cast<std::size_t>(index)];
    const char* picture = selected ? kEntries[index].selected : kEntries[index].normal;
    if (menu->getChildren().empty()) return;
    if (auto* item = dynamic_cast<engine::MenuItemSprite*>(menu->getChildren().front())) {
        item->setNormalImage(engine::Sprite::create(std::string("LanguageSet/") + picture));
    }
    menu->setName(picture);
}

void SetLanguageLayer::chooseLanguage(int index) {
    for (std::size_t j = 0; j < languageMenus.size(); ++j) {
        // Only a highlighted entry has another name than its normal picture. Going from 1 to 4,
        // entry 1 is reset here and entry 4 highlighted after the loop.
        if (languageMenus[j]->getName() != kEntries[j].normal) showEntry(static_cast<int>(j), false);
    }
    showEntry(index, true);
    setLanguage(index);
}

void SetLanguageLayer::setLanguage(int index) { DataHandle::getInstance()->setLanguageIndex(index); }

int SetLanguageLayer::getLanguage() { return DataHandle::getInstance()->getLanguageIndex(); }

int SetLanguageLayer::getDeviceLanguage() {
    const std::string code = engine::deviceLanguage();
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code == kEntries[i].deviceCode) {
            engine::log("当前设备语言是： %s", kEntries[i].logName);
            return i;
        }
    }
    // No row matched, "ja" for instance: English, index 1.
    return 1;
}
