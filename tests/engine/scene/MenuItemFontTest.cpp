/*
 * Checks text buttons: how a font name becomes a font file, what happens when none is found, and
 * how the button reacts to colour, state and touch. Font name, size and fallback are static
 * settings that a button picks up when it is created, so the tests set them first and create
 * afterwards. The fixture gives each test an empty resource tree and reset settings, and the tests
 * read the outcome from the button's label and from the stage's log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemFont.h"
#include "engine/scene/Scene.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Color3B;
using engine::Label;
using engine::Menu;
using engine::MenuItemFont;
using engine::Ref;
using engine::Scene;
using engine::Vec2;
using testing_support::Stage;

const char* const kSystemFont = MenuItemFont::kSystemFallbackFont;

// A resource tree of its own (fonts copied in by each test) and fresh engine-wide settings.
class TextButton : public ::testing::Test {
protected:
    void SetUp() override {
        MenuItemFont::resetSettings();
        dir_ = stage_.writableDir() / "res";
        std::filesystem::create_directories(dir_);
        testing_support::useResourceDir(dir_);
    }
    // The settings are static and outlive the fixture, so they are reset here too, or a font set
    // by one test would leak into tests outside this fixture.
    void TearDown() override { MenuItemFont::resetSettings(); }

    // Copies the system font under the given name, so the files differ in path and not in glyphs.
    // A failed assertion here returns from this helper and not from the calling test.
    void provideFont(const std::string& name) {
        ASSERT_FALSE(testing_support::copyFont(kSystemFont, dir_, name).empty());
    }
    // Gives null when the item's label is not a Label, so tests assert on the result before using
    // it.
    static Label* labelOf(MenuItemFont* item) { return dynamic_cast<Label*>(item->getLabel()); }
    // Counts lines that start with the prefix; rfind with position 0 can match at the start and
    // nowhere else.
    long logCount(const std::string& prefix) const {
        return std::count_if(stage_.logLines().begin(), stage_.logLines().end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

    Stage stage_;
    std::filesystem::path dir_;
};

TEST_F(TextButton, TheFontNameFindsItsFileAndTheSettingsLastForLaterButtons) {
    provideFont("fonts/Arial.ttf");
    MenuItemFont::setFontName("Arial");
    MenuItemFont::setFontSize(40);
    MenuItemFont* first = MenuItemFont::create("Play");
    // No setting changes between the two buttons, so the second one shows that creating the first
    // did not use the settings up.
    MenuItemFont* second = MenuItemFont::create("Quit");
    for (MenuItemFont* item : {first, second}) {
        ASSERT_NE(item, nullptr);
        Label* label = labelOf(item);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getFontFile(), "fonts/Arial.ttf");
        EXPECT_FLOAT_EQ(label->getFontSize(), 40);
        EXPECT_GT(item->getContentSize().width, 0);
        EXPECT_EQ(item->getContentSize(), label->getContentSize());
    }
    EXPECT_EQ(first->getString(), "Play");
    EXPECT_EQ(logCount("MenuItemFont"), 0);
}

TEST_F(TextButton, AMissingFontFallsBackAndIsReportedOnce) {
    struct Case {
        const char* name;
        const char* fallbackInTree;  // copied into the resource tree as the fallback setting, or null
        std::string expectedFile;
    };
    const Case cases[] = {
        {"the fallback setting", "fonts/Fallback.ttf", "fonts/Fallback.ttf"},
        {"the system font", nullptr, kSystemFont},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases ask for the same missing name and expect a report of their own, so settings
        // and log start afresh.
        MenuItemFont::resetSettings();
        stage_.clearLog();
        MenuItemFont::settings().fallbackFontFile = "fonts/Fallback.ttf";
        // Without this the second case would still find the Fallback.ttf copied in by the first
        // and would not get as far as the system font.
        std::filesystem::remove_all(dir_ / "fonts");
        if (c.fallbackInTree) provideFont(c.fallbackInTree);
        MenuItemFont::setFontName("Arial");
        MenuItemFont* first = MenuItemFont::create("One");
        MenuItemFont* second = MenuItemFont::create("Two");
        for (MenuItemFont* item : {first, second}) {
            ASSERT_NE(item, nullptr);
            ASSERT_NE(labelOf(item), nullptr);
            EXPECT_EQ(labelOf(item)->getFontFile(), c.expectedFile);
            EXPECT_GT(item->getContentSize().height, 0);
        }
        // Two buttons were created with the missing font, yet one line is logged.
        EXPECT_EQ(logCount("MenuItemFont: no font file for 'Arial'"), 1);
    }
}

// A name that is already a path to a font file is not mapped into fonts/ as the plain name "Arial"
// is.
TEST_F(TextButton, AFontFileNameIsUsedAsItStands) {
    provideFont("type/Custom.ttf");
    MenuItemFont::setFontName("type/Custom.ttf");
    MenuItemFont* item = MenuItemFont::create("X");
    ASSERT_NE(labelOf(item), nullptr);
    EXPECT_EQ(labelOf(item)->getFontFile(), "type/Custom.ttf");
}

// Valid values are set first, so that a rejected one can be seen to leave them alone. Both 0 and
// -3 count as bad sizes, which makes two log lines.
TEST_F(TextButton, BadSettingsAreLoggedAndKeepTheOldValue) {
    MenuItemFont::setFontSize(40);
    MenuItemFont::setFontSize(0);
    MenuItemFont::setFontSize(-3);
    MenuItemFont::setFontName("Arial");
    MenuItemFont::setFontName("");
    EXPECT_FLOAT_EQ(MenuItemFont::getFontSize(), 40);
    EXPECT_EQ(MenuItemFont::getFontName(), "Arial");
    EXPECT_EQ(logCount("MenuItemFont: font size"), 2);
    EXPECT_EQ(logCount("MenuItemFont: empty font name"), 1);
}

TEST_F(TextButton, ColourFollowsTheEnabledState) {
    provideFont("fonts/Arial.ttf");
    MenuItemFont* item = MenuItemFont::create("Go");
    item->setColor(Color3B::RED);
    ASSERT_NE(labelOf(item), nullptr);
    EXPECT_EQ(labelOf(item)->getColor(), Color3B::RED);
    item->setEnabled(false);
    // Disabling changes the label's colour but does not lose the red, which comes back when the
    // item is enabled again.
    EXPECT_EQ(labelOf(item)->getColor(), item->getDisabledColor());
    item->setEnabled(true);
    EXPECT_EQ(labelOf(item)->getColor(), Color3B::RED);
}

TEST_F(TextButton, ATapFiresAndTheButtonGrowsWhileHeld) {
    provideFont("fonts/Arial.ttf");
    MenuItemFont::setFontSize(40);
    Scene* scene = Scene::create();
    stage_.run(scene);
    int fired = 0;
    MenuItemFont* item = MenuItemFont::create("Start", [&fired](Ref*) { ++fired; });
    item->setPosition(Vec2(384, 600));
    // A scale other than 1 shows that the press multiplies the button's own scale and that the
    // release restores it rather than setting 1.
    item->setScale(0.5f);
    scene->addChild(Menu::create(item));

    stage_.touchDown(Vec2(384, 600));
    EXPECT_FLOAT_EQ(item->getScale(), 0.5f * MenuItemFont::kPressedZoom);
    stage_.touchUp(Vec2(384, 600));
    EXPECT_FLOAT_EQ(item->getScale(), 0.5f);
    EXPECT_EQ(fired, 1);

    item->setString("A much longer caption");
    EXPECT_EQ(item->getContentSize(), labelOf(item)->getContentSize());
    // At scale 0.5 the button reaches 0.25 of its content width to each side of x = 384, so 0.2 is
    // still inside. With a width of 400 it spans 284 to 484 and the tap is at 464. A hit area left
    // at the size of the short caption would miss it.
    stage_.tap(Vec2(384 + item->getContentSize().width * 0.2f, 600));
    EXPECT_EQ(fired, 2);
}

}  // namespace
