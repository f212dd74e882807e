#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/upgrade/shengjiLayer.h"
#include "support/GameStage.h"

namespace upgrade_tests {

inline DataHandle* data() { return DataHandle::getInstance(); }

/// One spinner model as the test fixes it in the catalogue.
struct Model {
    std::string id;
    int level;
    int upgradeIndex;
    bool owned;
    bool upgraded;
};

inline void fix(const Model& m) {
    data()->setSpinnerInfoToPlist(m.id, "SpinnerLevel", m.level);
    data()->setSpinnerInfoToPlist(m.id, "SpinnerUpgradeIndex", m.upgradeIndex);
    data()->setSpinnerInfoToPlist(m.id, "SpinnerIsUnLocked", m.owned);
    data()->setSpinnerInfoToPlist(m.id, "SpinnerIsUpgraded", m.upgraded);
}

/// The counter as the player reads it: the tokens of its pictures after the coin, cut from
/// the digit strip (cells 50 wide, "." 26) and the unit strip.
inline std::string counterText(const std::vector<engine::Sprite*>& sprites) {
    static const char* const kUnits[] = {"k", "m", "b"};
    static const char* const kWideUnits[] = {"aa", "ab", "kb", "ac"};
    std::string text;
    for (std::size_t i = 1; i < sprites.size(); ++i) {
        const engine::Rect r = sprites[i]->getTextureRect();
        const int x = static_cast<int>(r.origin.x);
        const int w = static_cast<int>(r.size.width);
        if (w == 50) text += static_cast<char>('0' + x / 50 - 1);
        if (w == 26) text += '.';
        if (w == 60) text += kUnits[x / 60];
        if (w == 100) text += kWideUnits[(x - 180) / 100];
    }
    return text;
}

/// A game past the guide without a network (so no request leaves the machine): 1000 gold, and
/// the main spinner 10002, a level-2 model upgrading into 10003. A test may change the tables,
/// then open() shows the Home screen with the upgrade screen over it.
class UpgradeStage : public ::testing::Test {
protected:
    void SetUp() override {
        bridge()->setNetwork(false);
        data()->setIsGuideFinish(true);
        data()->setAllSpinnerGold(1000);
        fix({"10002", 2, 10003, true, false});
        fix({"10003", 3, 10004, false, false});
        data()->setCurrentSpinnerId("10002");
    }

    void open() {
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        home->jumpToFunctionInterface(1);
        screen = dynamic_cast<shengjiLayer*>(home->currentFunctionLayer);
        ASSERT_NE(screen, nullptr);
        stage.frames(1);
    }

    static Public_Desktop* bridge() { return dynamic_cast<Public_Desktop*>(Public_universal::getInstance()); }
    /// Writes the language index into the writable Language.plist.
    void setLanguage(int index) {
        auto& files = engine::Director::getInstance()->getFileUtils();
        engine::ValueMap language = files.getValueMapFromFile(std::string(WHIRLIGO_RESOURCE_DIR) + "/res/Language.plist");
        language["CurLanguage"] = engine::Value(index);
        files.writeValueMapToFile(language, files.getWritablePath() + "Language.plist");
    }

    /// A point of the screen layer in design coordinates.
    engine::Vec2 world(engine::Vec2 p) const { return screen->convertToWorldSpace(p); }
    engine::Vec2 button() const { return world({384, 180}); }
    engine::Vec2 handle() const { return world({384, 14}); }
    engine::Vec2 cellCentre(std::size_t cell) const {
        const engine::Node* node = screen->backpackEntries[cell].spinnerNode;
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    float percent() const { return screen->upgradeProgress->getPercentage(); }
    std::string shown() const { return counterText(screen->goldCounterSprites); }
    std::string stand() const { return screen->upgradeSpinner ? screen->upgradeSpinner->getName() : ""; }
    bool owned(const std::string& id) const { return data()->getSpinnerInfoFromPlist(id, "SpinnerIsUnLocked").asBool(); }
    bool upgraded(const std::string& id) const {
        return data()->getSpinnerInfoFromPlist(id, "SpinnerIsUpgraded").asBool();
    }
    /// Holds the button for `seconds`, leaving the finger down.
    void hold(float seconds) {
        stage.touchDown(button());
        stage.seconds(seconds);
    }
    void openDrawer() {
        stage.tap(handle());
        stage.seconds(0.2f);
        ASSERT_EQ(screen->drawerHandle->getName(), "down");
    }

    testing_support::GameStage stage;
    Home* home = nullptr;
    shengjiLayer* screen = nullptr;
};

}  // namespace upgrade_tests
