/*
 * Plays the game once per language and frame size and checks that chosen screens show that
 * language's words. A store is prepared with the language, gold and diamonds set, then one script
 * taps from screen to screen and takes a look at each: a JSON dump for the checks and a screenshot
 * for people. Only after the player has ended are the dumps read back and their visible labels
 * compared with TextTable's entries. A look's name ties its two files to its check, so it must be
 * the same in the script and in the check.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Player.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "support/DumpJson.h"
#include "ui/TextTable.h"

namespace fs = std::filesystem;

namespace {

// The language is both an index into TextTable::kLanguageCodes and the number stored as
// CurLanguage; the size is the player's frame.
struct Run {
    int language;
    int width, height;
};

// Names both the test case and its screenshot folder, so each Run needs its own. GoogleTest takes
// only letters, digits and underscores here, which the language codes must respect.
std::string nameOf(const Run& r) {
    return std::string(TextTable::kLanguageCodes[r.language]) + "_" + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

/// The screens a player reads most, played through the player in one language and kept as
/// screenshots in the build's artefacts folder (languages/<code>_<size>/).
class LanguageScreens : public testing_support::PlayerTest, public ::testing::WithParamInterface<Run> {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        shots_ = fs::path(WHIRLIGO_ARTEFACT_DIR) / "languages" / nameOf(GetParam());
        fs::create_directories(shots_);
        // The frame's height in design units when its width is 768: 1080 x 2340 gives 1664, 432 x
        // 768 gives about 1365.33.
        const float visible = 768.0f * static_cast<float>(GetParam().height) / static_cast<float>(GetParam().width);
        top_ = visible;
        // Half of what a frame shorter than the 1366 design cuts off, about 0.33 at 432 x 768;
        // zero for taller frames.
        y0_ = visible < 1366 ? (1366 - visible) / 2 : 0;
    }

    // Callers measure y from the bottom of the visible area; the cut-off part is added here, so
    // tap() arguments must not include it.
    [[nodiscard]] std::string at(float x, float y) const {
        std::ostringstream text;
        text << x << ' ' << y0_ + y;
        return text.str();
    }
    std::string tap(float x, float y, float wait = 0.5f) const {
        return "tap " + at(x, y) + "\nwait " + std::to_string(wait) + "\n";
    }
    std::string look(const std::string& name) const {
        return "dump " + path(name + ".json") + "\nscreenshot " + (shots_ / (name + ".png")).string() + "\n";
    }

    /// The texts of every label of a look's scene.
    [[nodiscard]] std::vector<std::string> labelsOf(const std::string& name) const {
        const rapidjson::Document dump = testing_support::readJsonFile(path(name + ".json"));
        std::vector<std::string> texts;
        // An unreadable dump gives no labels, so the check reports the missing text instead of
        // crashing.
        if (!dump.IsObject()) return texts;
        for (const rapidjson::Value* node : testing_support::findDumpNodes(dump, [](const rapidjson::Value& n) {
                 return std::string(n["kind"].GetString()) == "Label" && n["visible"].GetBool();
             })) {
            // Copied into strings, because the dump that owns the characters dies on return.
            texts.emplace_back((*node)["text"].GetString());
        }
        return texts;
    }

    fs::path shots_;
    float top_ = 0;
    float y0_ = 0;
};

TEST_P(LanguageScreens, ShowTheirWordsInTheLanguage) {
    const int language = GetParam().language;
    prepare([language] {
        auto& files = engine::Director::getInstance()->getFileUtils();
        // The whole table is read and written back, so its other entries survive the change of
        // language.
        engine::ValueMap table = files.getValueMapFromFile(files.getWritablePath() + "Language.plist");
        table["CurLanguage"] = language;
        files.writeValueMapToFile(table, files.getWritablePath() + "Language.plist");
        // Less than the 100 gold named in the refusal that the upgrade look expects.
        DataHandle::getInstance()->setAllSpinnerGold(50);
        DataHandle::getInstance()->setCurrentDiamondNum(60);
    });
    const float mid = top_ / 2;
    // The shop lays out from the top of a design-high band in the middle of a taller frame.
    const float shopTop = top_ > 1366 ? (top_ + 1366) / 2 : top_;
    std::string script = "wait 1\n" + look("home");
    script += tap(230.4f, top_ - 46) + tap(384, 180, 0.3f) + look("upgrade-refusal");
    script += tap(537.6f, top_ - 46) + look("achievements");
    script += tap(691.2f, top_ - 46) + tap(192, mid + 40, 0.3f) + look("shop-dialog");
    // The first tap answers no to the open dialog, which would otherwise still be up for the taps
    // that follow.
    script += tap(526, mid - 100, 0.3f) + tap(566, shopTop - 250, 0.3f) + tap(192, mid + 40, 0.3f) + look("shop-props-dialog");
    script += tap(526, mid - 100, 0.3f) + tap(76.8f, top_ - 46) + tap(40, top_ - 200) + look("settings");
    script += tap(384, mid - 250) + look("about");
    PlayerOptions o = options(GetParam().width, GetParam().height);
    o.script = writeScript(script);
    ASSERT_EQ(Player(o).run(), 0);

    openStore();
    TextTable& texts = *TextTable::getInstance();
    // The whole label must equal the text, so a filled-in number has to match too. It expects
    // rather than asserts, so one run reports every missing text.
    const auto shows = [&](const std::string& look, const std::string& text) {
        const std::vector<std::string> labels = labelsOf(look);
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << look << " lacks \"" << text << "\"";
    };
    for (const char* key : {"menu.spinner", "menu.upgrade", "menu.boxes", "menu.awards", "menu.shop"}) {
        shows("home", texts.text(key, language));
    }
    shows("upgrade-refusal", TextTable::fill(texts.text("upgrade.needGold", language), {"100"}));
    shows("achievements", texts.text("achievement.firstPurchase", language));
    shows("shop-dialog", TextTable::fill(texts.text("shop.buyDiamonds", language), {"10"}));
    shows("shop-props-dialog", texts.text("shop.buyGoldProps", language));
    shows("settings", texts.text("settings.about", language));
    shows("about", texts.text("about.collect", language));
    engine::Director::destroyInstance();
}

// One size falls just short of the 1366 design height and the other is well above it, so both
// branches of the y0_ and shopTop sums are used in each language.
INSTANTIATE_TEST_SUITE_P(ChineseGermanRussian, LanguageScreens,
                         ::testing::Values(Run{0, 432, 768}, Run{0, 1080, 2340}, Run{2, 432, 768}, Run{2, 1080, 2340},
                                           Run{3, 432, 768}, Run{3, 1080, 2340}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
