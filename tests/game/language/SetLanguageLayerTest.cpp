/*
 * Checks the language selection list against the index stored in Language.plist, both through a
 * running scene and through the layer's static functions. The list tests store an index, open the
 * layer on a scene, tap entries at computed positions, then read back the highlight, the file and
 * the root path. One language index from 0 to 6 ties together the pictures, the folders and the
 * menus. Storing has to come before opening, because the tests expect the opened list to show what
 * the file already holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "screens/language/SetLanguageLayer.h"
#include "support/GameStage.h"
#include "support/ScopedEnv.h"

namespace {

using engine::Vec2;
using testing_support::GameStage;
using testing_support::ScopedEnv;

// Parallel to kSelected and to the folders in sevenFolders(): position i means the same language
// in all three, so they must be reordered together.
const char* const kNormal[] = {"zhongwen01_03.png", "yingyu01_03.png",    "deyu01_03.png",     "eyu01_03.png",
                               "fayu01_03.png",     "putaoyayu01_03.png", "xibanyayu01_03.png"};
const char* const kSelected[] = {"zhongwen02_03.png", "yingyu02_03.png",    "deyu02_03.png",     "eyu02_03.png",
                                 "fayu02_03.png",     "putaoyayu02_03.png", "xibanyayu02_03.png"};

engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }
// The copy in the writable directory, separate from the shipped res/Language.plist.
std::string languageFile() { return files().getWritablePath() + "Language.plist"; }

engine::ValueVector sevenFolders() {
    return {engine::Value("Chinese/"), engine::Value("English/"),    engine::Value("German/"), engine::Value("Russian/"),
            engine::Value("French/"),  engine::Value("Portuguese/"), engine::Value("Spanish/")};
}

// A failed ASSERT here returns from this helper only; the calling test carries on with its next
// statement.
void storeLanguage(int index) {
    ASSERT_TRUE(files().writeValueMapToFile(
        {{"CurLanguage", engine::Value(index)}, {"LanguageArr", engine::Value(sevenFolders())}}, languageFile()));
}

// The language list standing alone on a scene, as the settings screen shows it.
class LanguageList : public ::testing::Test {
protected:
    void open() {
        list = SetLanguageLayer::create();
        ASSERT_NE(list, nullptr);
        auto* scene = engine::Scene::create();
        scene->addChild(list);
        stage.run(scene);
        stage.frames(1);
        ASSERT_EQ(list->languageMenus.size(), 7u);
    }

    [[nodiscard]] float h() const { return list->visibleSize.height; }
    // Centre of entry i: entries are 160 apart with entry 3 at half height, so entry 0 is at h/2 +
    // 480 and entry 6 at h/2 - 480.
    [[nodiscard]] Vec2 entry(int i) const { return {384, h() / 2 + 160.0f * static_cast<float>(3 - i)}; }

    // The entries shown selected, by index; each menu's name matching its item's picture.
    [[nodiscard]] std::vector<int> highlighted() const {
        std::vector<int> found;
        for (int i = 0; i < 7; ++i) {
            engine::Menu* menu = list->languageMenus[static_cast<std::size_t>(i)];
            auto* item = dynamic_cast<engine::MenuItemSprite*>(menu->getChildren().front());
            auto* normal = item ? dynamic_cast<engine::Sprite*>(item->getNormalImage()) : nullptr;
            // A failed cast is recorded and the entry skipped, so the null picture is not
            // dereferenced and the remaining entries are still checked.
            if (!normal) {
                ADD_FAILURE() << "entry " << i << " has no picture";
                continue;
            }
            // The menu's name decides the state and the picture must then agree with it. A name
            // from neither table counts as unselected and fails the check against kNormal.
            const bool selected = menu->getName() == kSelected[i];
            EXPECT_EQ(normal->getFileName(), std::string("LanguageSet/") + (selected ? kSelected[i] : kNormal[i])) << i;
            if (selected) {
                found.push_back(i);
            } else {
                EXPECT_EQ(menu->getName(), kNormal[i]) << i;
            }
        }
        return found;
    }

    GameStage stage;
    // Not owned here: a test that needs the layer after its removal from the scene must hold its
    // own reference.
    SetLanguageLayer* list = nullptr;
};

TEST_F(LanguageList, StoredFrenchIsTheFifthEntryHighlightedAtHalfHeightLess160) {
    storeLanguage(4);
    open();
    EXPECT_EQ(highlighted(), std::vector<int>{4});
    engine::Menu* french = list->languageMenus[4];
    engine::Node* item = french->getChildren().front();
    // Converting the item's own centre to world space takes the menu's 0.8 scale into account. For
    // index 4 the expected height is h/2 + 160 * (3 - 4) = h/2 - 160.
    EXPECT_EQ(item->convertToWorldSpace(Vec2(item->getContentSize().width / 2, item->getContentSize().height / 2)),
              Vec2(384, h() / 2 - 160));
    EXPECT_FLOAT_EQ(french->getScale(), 0.8f);
    for (int i = 0; i < 7; ++i) {
        engine::Node* menu = list->languageMenus[static_cast<std::size_t>(i)];
        EXPECT_EQ(menu->getPosition(), entry(i)) << i;
        EXPECT_EQ(menu->getLocalZOrder(), 1) << i;
    }
}

TEST_F(LanguageList, GermanThenSpanishLeavesOnlySpanishHighlightedAndStoresSix) {
    storeLanguage(1);
    open();
    stage.tap(entry(2));
    EXPECT_EQ(highlighted(), std::vector<int>{2});
    stage.tap(entry(6));
    EXPECT_EQ(highlighted(), std::vector<int>{6});
    const engine::ValueMap stored = files().getValueMapFromFile(languageFile());
    // The type matters as well as the number: an index stored as text is not accepted when read,
    // as StoredLanguage shows with "3".
    EXPECT_EQ(stored.at("CurLanguage").getType(), engine::Value::Type::Integer);
    EXPECT_EQ(stored.at("CurLanguage").asInt(), 6);
    EXPECT_EQ(stored.at("LanguageArr").asValueVector().size(), 7u);
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "Spanish/");
    // Tapping the current entry again keeps one highlight and stores it again.
    stage.tap(entry(6));
    EXPECT_EQ(highlighted(), std::vector<int>{6});
}

// A file of the index alone would keep every worded picture in the fallback for good.
TEST_F(LanguageList, WithoutTheFileEnglishIsHighlightedAndChineseMakesAFileWithTheShippedFolders) {
    // Guards the premise: a leftover file would make the English default below prove nothing.
    ASSERT_FALSE(std::filesystem::exists(languageFile()));
    open();
    EXPECT_EQ(highlighted(), std::vector<int>{1});
    stage.tap(entry(0));
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    engine::ValueMap shipped = files().getValueMapFromFile("res/Language.plist");
    ASSERT_FALSE(shipped.empty());
    // Only the index is changed before the whole maps are compared, so an entry missing from the
    // new file or added to it fails the test.
    shipped["CurLanguage"] = engine::Value(0);
    EXPECT_EQ(files().getValueMapFromFile(languageFile()), shipped);
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "Chinese/");
}

TEST_F(LanguageList, AnIndexWithoutAnEntryHighlightsNothingAndSaysSo) {
    // One past-the-end case: valid indices stop at 6. The list must still open with all seven
    // menus and accept a tap afterwards.
    storeLanguage(9);
    open();
    EXPECT_TRUE(highlighted().empty());
    EXPECT_TRUE(stage.logged("language index 9 has no entry; none is highlighted"));
    stage.tap(entry(3));
    EXPECT_EQ(highlighted(), std::vector<int>{3});
}

TEST_F(LanguageList, BackRemovesTheList) {
    storeLanguage(1);
    open();
    // Keeps the layer alive once its parent lets go of it, so that getParent() can still be read
    // below.
    engine::RefPtr<SetLanguageLayer> keep(list);
    stage.tap(Vec2(60, h() - 50));
    stage.frames(1);
    EXPECT_EQ(list->getParent(), nullptr);
}

TEST_F(LanguageList, OnAFirstOpenTheDevicesLanguageIsHighlighted) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the machine running the
    // test must not show through.
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    ScopedEnv lang("LANG", "ru_RU.UTF-8");
    // Stored English against a Russian device: index 3 can then only come from the device's
    // language, not from the file.
    storeLanguage(1);
    Public_universal::getInstance()->setFirstOpen(true);
    open();
    EXPECT_EQ(highlighted(), std::vector<int>{3});
}

TEST(DeviceLanguage, MapsTheSevenLanguagesWithALogLineAndEveryOtherToEnglishSilently) {
    struct Case {
        const char* lang;
        int index;
        // Null means that nothing may be logged, which is what tells an unsupported language from
        // real English, as both give index 1.
        const char* logged;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", 0, "当前设备语言是： Chinese"}, {"en_GB.UTF-8", 1, "当前设备语言是： English"},
        {"de_DE.UTF-8", 2, "当前设备语言是： German"},  {"ru_RU.UTF-8", 3, "当前设备语言是： Russian"},
        {"fr_FR.UTF-8", 4, "当前设备语言是： French"},  {"pt_BR.UTF-8", 5, "当前设备语言是： PORTUGUESE"},
        {"es_ES.UTF-8", 6, "当前设备语言是： Spanish"}, {"ja_JP.UTF-8", 1, nullptr},
        {"it_IT.UTF-8", 1, nullptr},
    };
    GameStage stage;
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // Scoped to one pass of the loop, so each case's setting ends before the next begins.
        ScopedEnv lang("LANG", std::string(c.lang));
        stage.clearLog();
        EXPECT_EQ(SetLanguageLayer::getDeviceLanguage(), c.index);
        if (c.logged) {
            // Compares the whole log, so an extra line fails too; this relies on the log being
            // cleared for each case.
            EXPECT_EQ(stage.logLines(), std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(stage.logLines().empty());
        }
    }
}

TEST(StoredLanguage, KeepsTheOtherEntriesOfTheFileAndFallsBackToEnglish) {
    GameStage stage;
    EXPECT_EQ(SetLanguageLayer::getLanguage(), 1);
    // The index is stored as text on purpose: reading it must give the default 1, not 3.
    ASSERT_TRUE(files().writeValueMapToFile({{"CurLanguage", engine::Value("3")},
                                             {"LanguageArr", engine::Value(sevenFolders())},
                                             {"Other", engine::Value(true)}},
                                            languageFile()));
    EXPECT_EQ(SetLanguageLayer::getLanguage(), 1);
    SetLanguageLayer::setLanguage(5);
    EXPECT_EQ(SetLanguageLayer::getLanguage(), 5);
    const engine::ValueMap stored = files().getValueMapFromFile(languageFile());
    // Still three keys after setLanguage(5): the index is replaced while the folder list and the
    // unrelated entry survive.
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.at("LanguageArr").asValueVector().size(), 7u);
    EXPECT_TRUE(stored.at("Other").asBool());
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "Portuguese/");
}

}  // namespace
