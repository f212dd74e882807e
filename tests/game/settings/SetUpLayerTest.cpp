/*
 * Drives the settings screen by taps on a staged Home screen and checks the result in the scene
 * tree, the stored sound flag, the effects volume and the log. Every test goes through open(),
 * which fills home and settings; the other fixture helpers depend on those pointers or on the
 * stage's log. Stored data and the audio engine are reached through singletons, so a test that
 * needs a certain flag at opening stores it before open(). Taps use stage coordinates on a screen
 * whose centre line is x = 384.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "game/homescreen/HomeProbe.h"
#include "data/DataHandle.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/language/SetLanguageLayer.h"
#include "screens/settings/SetUpLayer.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;
using homescreen::childrenOf;
using testing_support::GameStage;

constexpr const char* kSoundOn = "res/setUp/yinyue01_03.png";
constexpr const char* kSoundOff = "res/setUp/yinyue02_03.png";

DataHandle& data() { return *DataHandle::getInstance(); }
engine::AudioEngine& audio() { return engine::Director::getInstance()->getAudioEngine(); }

// A null image and a node that is not a sprite both fail the cast and take the fallback, so
// nothing is dereferenced.
std::string pictureOf(engine::Node* image) {
    auto* sprite = dynamic_cast<engine::Sprite*>(image);
    return sprite ? sprite->getFileName() : "";
}

// The settings screen opened with the Home screen's button, as a player opens it.
class Settings : public ::testing::Test {
protected:
    // A finished guide, so that entering Home does not reset the player's flags.
    void open() {
        data().setIsGuideFinish(true);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        stage.frames(1);
        // h() reads home, so this works only after the assignment above. At a height of 1366 the
        // tap lands at y = 1166.
        stage.tap(Vec2(40, h() - 200));
        stage.frames(1);
        const auto screens = childrenOf<SetUpLayer>(home);
        // Exactly one, so front() is surely the screen that the tap opened.
        ASSERT_EQ(screens.size(), 1u);
        settings = screens.front();
    }

    [[nodiscard]] float h() const { return home->visibleSize.height; }

    // Takes the first child of the layer's soundMenu. A missing menu, an empty menu and a child of
    // another type all give null, which expectSwitchShows() reports as a failure.
    [[nodiscard]] engine::MenuItemSprite* soundItem() const {
        if (!settings->soundMenu || settings->soundMenu->getChildren().empty()) return nullptr;
        return dynamic_cast<engine::MenuItemSprite*>(settings->soundMenu->getChildren().front());
    }

    // Compares both images of the item, so a switch that updates just one of them fails.
    void expectSwitchShows(const char* picture) const {
        engine::MenuItemSprite* item = soundItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(pictureOf(item->getNormalImage()), picture);
        EXPECT_EQ(pictureOf(item->getSelectedImage()), picture);
    }

    // Tells the sheet from other colour layers by its z-order of 10. Null means closed, and the
    // share test relies on that.
    [[nodiscard]] engine::LayerColor* shareSheet() const {
        for (engine::LayerColor* layer : childrenOf<engine::LayerColor>(settings))
            if (layer->getLocalZOrder() == 10) return layer;
        return nullptr;
    }

    // Counts lines equal to the whole text, not lines that merely contain it.
    [[nodiscard]] long logCount(const std::string& line) const {
        return std::count(stage.logLines().begin(), stage.logLines().end(), line);
    }

    GameStage stage;
    // open() sets both pointers; the fixture does not delete what they point to.
    Home* home = nullptr;
    SetUpLayer* settings = nullptr;
};

TEST_F(Settings, OpensWithItsButtonsWhereAPlayerLooksForThem) {
    open();
    struct Case {
        const char* picture;
        Vec2 at;
    };
    // Half of a stage 1366 high. The table holds plain numbers, so it fixes that height too: 683 +
    // 250 = 933 for the switch, and 1366 - 50 = 1316 for the back button.
    const float half = 683;
    // Rows follow the order of the screen's menus, because the loop pairs menus[i] with cases[i].
    // The sound switch must stay second for the last check.
    const Case cases[] = {
        {"res/setUp/houtui_03.png", {60, 1316}},          {kSoundOff, {384, half + 250}},
        {"res/setUp/fenxiang.png", {604, half}},          {"res/setUp/guanyu_03.png", {384, half - 250}},
        {"res/setUp/duoyuyan_03.png", {164, half}},
    };
    const auto menus = childrenOf<engine::Menu>(settings);
    // Fatal, because the loop runs over the menus and indexes cases with the same number.
    ASSERT_EQ(menus.size(), std::size(cases));
    for (std::size_t i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(cases[i].picture);
        auto* item = dynamic_cast<engine::MenuItemSprite*>(menus[i]->getChildren().front());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(pictureOf(item->getNormalImage()), cases[i].picture);
        EXPECT_EQ(item->getPosition(), cases[i].at);
        EXPECT_EQ(menus[i]->getLocalZOrder(), 1);
    }
    EXPECT_EQ(settings->soundMenu, menus[1]);
}

TEST_F(Settings, TheSwitchChangesItsPictureTheStoredFlagAndTheEffectsVolume) {
    open();
    expectSwitchShows(kSoundOff);
    const Vec2 sound(384, h() / 2 + 250);
    struct Step {
        const char* picture;
        bool flag;
        float volume;
    };
    // Three taps from the off state cover both directions and a second switching on.
    for (const Step& step : {Step{kSoundOn, true, 1.0f}, Step{kSoundOff, false, 0.0f}, Step{kSoundOn, true, 1.0f}}) {
        SCOPED_TRACE(step.picture);
        stage.tap(sound);
        expectSwitchShows(step.picture);
        EXPECT_EQ(data().getIsPlayEffect(), step.flag);
        EXPECT_EQ(audio().getEffectsVolume(), step.volume);
    }
}

// The audio engine starts at full volume; the stored flag, not the engine, decides what plays.
TEST_F(Settings, AfterARestartTheSwitchAndTheEffectsVolumeFollowTheStoredFlag) {
    struct Case {
        bool stored;
        const char* picture;
        float volume;
    };
    for (const Case c : {Case{false, kSoundOff, 0.0f}, Case{true, kSoundOn, 1.0f}}) {
        SCOPED_TRACE(c.picture);
        data().setIsPlayEffect(c.stored);
        // A volume that neither case expects: 0.25 has to become 0 or 1, so the check below cannot
        // pass by leftover state.
        audio().setEffectsVolume(0.25f);
        open();
        expectSwitchShows(c.picture);
        EXPECT_EQ(audio().getEffectsVolume(), c.volume);
        // Leaves Home, so that the second round's open() starts a new one.
        stage.run(engine::Scene::create());
    }
}

TEST_F(Settings, BackRemovesTheScreenAndTheFunctionMenuWorksAgain) {
    open();
    // Keeps the layer alive after the back button takes it off Home; getParent() below still needs
    // it.
    engine::RefPtr<SetUpLayer> keep(settings);
    stage.tap(Vec2(60, h() - 50));
    stage.frames(1);
    EXPECT_EQ(settings->getParent(), nullptr);
    stage.tap(Vec2(230.4f, h() - 46));
    // With no function open, currentFunctionLayer is home itself, so another value shows that the
    // tap opened one.
    EXPECT_NE(home->currentFunctionLayer, home);
}

TEST_F(Settings, EachShareButtonSharesEveryTimeItIsTappedAndTheSheetStaysOpen) {
    open();
    const std::size_t before = settings->getChildrenCount();
    stage.tap(Vec2(604, h() / 2));
    engine::LayerColor* sheet = shareSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getColor(), (engine::Color3B{0, 0, 0}));
    EXPECT_EQ(sheet->getOpacity(), 128);
    struct Case {
        Vec2 at;
        const char* logged;
        const char* notice;
    };
    const Case cases[] = {
        {{60, 70}, "desktop: share to a WeChat chat", "Shared to a WeChat chat"},
        {{180, 70}, "desktop: share to WeChat Moments", "Shared to WeChat Moments"},
        {{300, 70}, "desktop: share to Sina Weibo", "Shared to Sina Weibo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        stage.clearLog();
        // Two taps on one spot must give two log lines, so a button that works just once fails.
        stage.tap(c.at);
        stage.tap(c.at);
        stage.frames(1);
        EXPECT_EQ(logCount(c.logged), 2);
        // Compared by pointer, to tell the sheet that stayed open from a replacement.
        EXPECT_EQ(shareSheet(), sheet);
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        engine::Node* notice = scene->getChildByTag(Public_Desktop::kShareNoticeTag);
        ASSERT_NE(notice, nullptr);
        const auto labels = childrenOf<engine::Label>(notice);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels.front()->getString(), c.notice);
    }
    // The extra tenth of a second takes the clock past the notice's lifetime, not just up to it.
    stage.seconds(Public_Desktop::kShareNoticeSeconds + 0.1f);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene()->getChildByTag(Public_Desktop::kShareNoticeTag),
              nullptr);

    // A tap beside the buttons closes the sheet and reaches nothing under it. The server-time
    // replies come in real time and log as they come: let them in first.
    ASSERT_TRUE(stage.framesUntil([] { return engine::Director::getInstance()->getHttpClient().getPendingCount() == 0; }));
    stage.clearLog();
    // The about button lies at this very spot. Had the tap gone through, the about page would add
    // a child and the count below would differ.
    stage.tap(Vec2(384, h() / 2 - 250));
    stage.frames(1);
    EXPECT_EQ(shareSheet(), nullptr);
    EXPECT_EQ(settings->getChildrenCount(), before);
    for (const std::string& line : stage.logLines()) ADD_FAILURE() << "logged: " << line;
}

TEST_F(Settings, TheAboutPageCoversTheScreenUntilItsOwnBackButton) {
    open();
    const std::size_t before = settings->getChildrenCount();
    stage.tap(Vec2(384, h() / 2 - 250));
    ASSERT_EQ(settings->getChildrenCount(), before + 1);
    engine::Node* page = settings->getChildren().back();
    EXPECT_EQ(page->getLocalZOrder(), 10);
    const auto pictures = childrenOf<engine::Sprite>(page);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures.front()->getFileName(), "res/setUp/guanyuwomen.png");
    EXPECT_EQ(pictures.front()->getPosition(), Vec2(384, h() / 2));

    // The switch under the page cannot be reached.
    stage.tap(Vec2(384, h() / 2 + 250));
    // The flag starts false, so a tap that reached the switch would have made it true.
    EXPECT_FALSE(data().getIsPlayEffect());
    // Its back button closes the page only.
    stage.tap(Vec2(60, h() - 50));
    stage.frames(1);
    EXPECT_EQ(settings->getChildrenCount(), before);
    // Page and settings screen have their back buttons at the same place; had the tap reached the
    // lower one, settings would have lost its parent.
    EXPECT_EQ(settings->getParent(), home);
}

TEST_F(Settings, TheLanguageButtonOpensTheLanguageListOverTheScreenAndItsTouches) {
    open();
    stage.tap(Vec2(164, h() / 2));
    stage.frames(1);
    const auto lists = childrenOf<SetLanguageLayer>(settings);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.front()->getLocalZOrder(), 10);
    EXPECT_EQ(lists.front()->getPosition(), Vec2(0, 0));
    EXPECT_EQ(lists.front()->languageMenus.size(), 7u);
    // Between two entries of the list lies the sound switch, out of reach.
    stage.tap(Vec2(384, h() / 2 + 250));
    EXPECT_FALSE(data().getIsPlayEffect());
}

}  // namespace
