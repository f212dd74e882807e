/*
 * Checks how texts are looked up by key and language, filled with values and drawn on screen. Some
 * tests write a small table into the stage's writable directory and point the resource root at it,
 * so that fallbacks and log lines can be provoked; others run on the game's own table through
 * GameStage. Lookups go through the single TextTable instance, and the stage's log shows which
 * problems were reported and how often. The last test taps through real screens to see when the
 * Home captions change. Language indexes used here are 0 Chinese, 1 English, 2 German, 3 Russian
 * and 6 Spanish.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Font.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/language/SetLanguageLayer.h"
#include "screens/settings/SetUpLayer.h"
#include "support/GameStage.h"
#include "ui/Caption.h"
#include "ui/TextTable.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;

TextTable& texts() { return *TextTable::getInstance(); }

// Counts lines, not occurrences: each comparison adds 0 or 1, so a line holding the part twice
// still counts once.
int linesWith(const testing_support::Stage& stage, const std::string& part) {
    int n = 0;
    for (const std::string& line : stage.logLines()) n += line.find(part) != std::string::npos;
    return n;
}

/// A stage whose resources hold only a text table of the test's own.
class OwnTable : public ::testing::Test {
protected:
    // Has to run before a test's first lookup, since it puts the table in place and then switches
    // the resource root to it.
    void use(const std::string& table) {
        root = stage.writableDir() / "resources";
        fs::create_directories(root / "res");
        // Binary mode keeps the line ends exactly as the test spells them. The temporary stream
        // closes at the end of this statement, so the whole table is on disk before the root
        // changes.
        std::ofstream(root / "res/texts.tsv", std::ios::binary) << table;
        engine::Director::getInstance()->getFileUtils().setResourceRoot(root.string());
    }

    testing_support::Stage stage;
    fs::path root;
};

TEST_F(OwnTable, AMissingTextShowsEnglishAndIsLoggedOncePerText) {
    // The two gaps differ: "one" has an empty German cell, while Russian (index 3) has no column
    // at all. Both are expected to show "One".
    use("# comment\nkey\tzh\ten\tde\n"
        "one\t一\tOne\t\n"
        "two\t二\tTwo\tZwei\n");
    EXPECT_EQ(texts().text("one", 2), "One");
    EXPECT_EQ(texts().text("one", 2), "One");
    EXPECT_EQ(texts().text("one", 3), "One");
    EXPECT_EQ(texts().text("two", 2), "Zwei");
    EXPECT_EQ(texts().text("two", 0), "二");
    // The German text was asked for twice but is logged once; the Russian gap gets a line of its
    // own, so the count runs per key and language.
    EXPECT_EQ(linesWith(stage, "\"one\" has no text in language 2"), 1);
    EXPECT_EQ(linesWith(stage, "\"one\" has no text in language 3"), 1);
    EXPECT_EQ(linesWith(stage, "\"two\""), 0);
}

TEST_F(OwnTable, ColumnsAreFoundByTheirCodeAndCellsKeepTheirEscapes) {
    // The columns stand in another order than the language indexes, so a lookup by position would
    // fail. In the file, \n and \t inside cells are a backslash and a letter, while real tabs
    // split the cells. The English cell ends in two backslashes right before a real tab: they must
    // become one backslash and the tab must still split. The Chinese cell is last, so its expected
    // value also shows that the carriage return is dropped.
    use("key\tes\ten\tzh\r\n"
        "line\tUno\\nDos\tOne\\n two\\\\\t一\\t二\r\n");
    EXPECT_EQ(texts().text("line", 6), "Uno\nDos");
    EXPECT_EQ(texts().text("line", 1), "One\n two\\");
    EXPECT_EQ(texts().text("line", 0), "一\t二");
}

TEST_F(OwnTable, ATranslationWithOtherPlaceholdersShowsEnglish) {
    use("key\tzh\ten\tde\tru\n"
        "price\t%d金币\tCosts %d gold\t%d Gold für %d\t%d золота\n");
    // Nothing is logged before the first lookup; the placeholder mismatch is reported once texts
    // are asked for. German has two %d against one in English and is replaced, while Russian has
    // one and is kept.
    EXPECT_EQ(linesWith(stage, "texts:"), 0);
    EXPECT_EQ(texts().text("price", 2), "Costs %d gold");
    EXPECT_EQ(texts().text("price", 3), "%d золота");
    EXPECT_EQ(linesWith(stage, "\"price\" in de has 2 placeholders where English has 1"), 1);
}

TEST_F(OwnTable, UnknownKeysBadIndexesAndAMissingFileFallBackSafely) {
    // The key "hello" stands in two rows. The first one wins, so "Again" never shows, and the
    // repeat is logged.
    use("key\tzh\ten\nhello\t你好\tHello\nhello\t重复\tAgain\n");
    EXPECT_EQ(texts().text("hello", 9), "Hello");
    EXPECT_EQ(texts().text("hello", -1), "Hello");
    EXPECT_EQ(texts().text("hello", 0), "你好");
    EXPECT_EQ(linesWith(stage, "repeats the key \"hello\""), 1);
    // An unknown key is returned as its own text. Unlike a missing translation it is logged once
    // in all, although two languages asked for it.
    EXPECT_EQ(texts().text("nothing", 0), "nothing");
    EXPECT_EQ(texts().text("nothing", 1), "nothing");
    EXPECT_EQ(linesWith(stage, "no text \"nothing\""), 1);

    // The table was already read by the lookups above, yet after the file is gone "hello" must
    // come back as a bare key instead of the earlier text.
    fs::remove(root / "res/texts.tsv");
    EXPECT_EQ(texts().text("hello", 1), "hello");
    EXPECT_EQ(linesWith(stage, "res/texts.tsv cannot be read"), 1);
}

TEST(TextFill, PutsValuesInOrderAndLeavesTheRest) {
    struct Case {
        const char* pattern;
        std::vector<std::string> values;
        const char* filled;
    };
    // Values replace placeholders from left to right, and %% becomes a single %. For "%dk Gold,
    // 100%%" with 999, %d gives 999, the k stays as plain text and the end reads 100%. A
    // placeholder without a value stays as written, and a surplus value such as "8" is dropped. In
    // "50% off %" the "% o" is plain text, though printf would read it as a conversion with a
    // space flag.
    const Case cases[] = {
        {"获得%lld/%lld个钻石", {"3", "20"}, "获得3/20个钻石"},
        {"Get %s/%s coins", {"1.20k", "10.00k"}, "Get 1.20k/10.00k coins"},
        {"%dk Gold, 100%%", {"999"}, "999k Gold, 100%"},
        {"%d and %d", {"1"}, "1 and %d"},
        {"50% off %", {}, "50% off %"},
        {"%ld", {"7", "8"}, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(TextTable::fill(c.pattern, c.values), c.filled);
    }
    // %d, %lld and %s count; %% and %x do not.
    EXPECT_EQ(TextTable::placeholderCount("%d/%lld %s %% %x"), 3);
}

/// The game's own table, as the build copies it.
class GameTable : public ::testing::Test {
protected:
    testing_support::GameStage stage;
};

// Chinese and English are the texts the screens always showed, byte for byte.
TEST_F(GameTable, ChineseAndEnglishAreTheGamesTexts) {
    // One list of values fills both languages, so their placeholders must come in the same order.
    struct Case {
        const char* key;
        std::vector<std::string> values;
        const char* chinese;
        const char* english;
    };
    const Case cases[] = {
        {"home.giftOffer", {}, "是否观看视频广告获得礼物?", "Do you watch a video\n ad to get a gift?"},
        {"slot.goldShort", {}, "金币不足", "Gold inadequate"},
        {"slot.unlockOffer", {"100"}, "是否花费100金币解锁当前卡槽",
         "Whether or not to spend\n 100 coins to unlock the\n current card slot"},
        {"slot.unlockOfferThousands", {"999"}, "是否花费999k金币解锁当前卡槽",
         "Whether or not to spend\n 999k coins to unlock the\n current card slot"},
        {"guide.unlockOffer", {}, "是否花费100金币解锁当前卡槽？", "Whether to spend 100 gold\n coins unlock the current\n card slot？"},
        {"offline.payout", {"1234"}, "您在离线期间共收获金币:1234", "You have harvested gold coins\n during offline: 1234"},
        {"offline.noNetwork", {}, "联网可获得全额离线收益哦", "Network can get the full\n amount of offline income Oh"},
        {"box.reopenOffer", {}, "是否观看广告重开箱子？", "Whether to watch the ad to\n reopen the box?"},
        {"upgrade.topLevel", {}, "当前系列等级已经最大，无法再升级",
         "The current series has been the largest level,\n can not be upgraded"},
        {"upgrade.upgradedAlready", {}, "已经升级过，请使用当前系列最新陀螺进行升级",
         "Has been upgraded, please use the current\n series of the latest gyro\n to upgrade"},
        {"upgrade.upgradeOwned", {}, "已经存在升级后的陀螺，无法再升级",
         "There is already an upgraded gyro that\n can no longer be upgraded"},
        {"upgrade.needGold", {"1000"}, "升级需要1000金币", "Upgrade requires 1000 gold coins"},
        {"achievement.slots", {"1", "3"}, "解锁1/3个卡槽", "Unlocked 1/3 Card slot"},
        {"achievement.spinners", {"2", "5"}, "解锁2/5个陀螺", "Unlocked 2/5 Gyro"},
        {"achievement.series", {}, "解锁一个系列陀螺", "Unlock a series of gyro"},
        {"achievement.gold", {"1.00k", "10.00k"}, "获得1.00k/10.00k个金币", "Get 1.00k/10.00k coins"},
        {"achievement.diamonds", {"3", "20"}, "获得3/20个钻石", "Get 3/20 diamonds"},
        {"achievement.firstPurchase", {}, "首次内购", "First purchase"},
        {"achievement.turns", {"7", "500"}, "旋转7/500圈", "Rotate 7/500 circles"},
        {"achievement.boxes", {"4", "10"}, "获得4/10个箱子", "Get 4/10 Boxes"},
        {"achievement.buy500", {}, "一次购买500个钻石", "Buy 500 diamonds at once"},
        {"shop.buyDiamonds", {"50"}, "是否购买50钻石？", "Whether to buy 50 diamonds？"},
        {"shop.buyGoldProps", {}, "是否花费10钻石购买10道具“双倍金钱”？",
         "Whether to spend 10 diamonds \nto buy 10 props 'double money'?"},
        {"shop.buySpeedProps", {}, "是否花费10钻石购买10道具“双倍转速”？",
         "Whether to spend 10 diamonds\n to buy 10 props 'double speed'?"},
        {"shop.buyBoxes", {"50", "30"}, "是否花费50钻石购买30箱子？", "Whether to spend 50 diamonds\n to buy 30 boxes?"},
        {"desktop.shared", {"WeChat Moments"}, "已分享到WeChat Moments", "Shared to WeChat Moments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The values are ready-made strings, so any unit outside them belongs to the table: "999"
        // becomes 999k in slot.unlockOfferThousands because the text itself holds the k.
        EXPECT_EQ(TextTable::fill(texts().text(c.key, 0), c.values), c.chinese);
        EXPECT_EQ(TextTable::fill(texts().text(c.key, 1), c.values), c.english);
    }
}

// Every text has all seven languages with the English placeholders, and the five translated
// ones read otherwise than English but for brand names and words the languages share.
TEST_F(GameTable, EveryTextIsTranslated) {
    // Spanish says "No" as English does.
    const std::set<std::string> sameWords = {"button.ok",     "button.no",     "share.wechat",      "share.weibo",
                                             "share.moments", "about.version", "desktop.shareWeibo", "desktop.video"};
    const std::vector<std::string> keys = texts().keys();
    // Without a lower bound an empty table would pass, as the loop below would have nothing to
    // check.
    EXPECT_GT(keys.size(), 60u);
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        // Cells are read with entry() because text() falls back to English, which would hide a gap
        // from the empty check.
        const std::string english = texts().entry(key, TextTable::kEnglish);
        for (int language = 0; language < TextTable::kLanguageCount; ++language) {
            const std::string text = texts().entry(key, language);
            EXPECT_FALSE(text.empty()) << "language " << language;
            EXPECT_EQ(TextTable::placeholderCount(text), TextTable::placeholderCount(english)) << "language " << language;
            if (language != TextTable::kEnglish && !sameWords.count(key)) {
                EXPECT_NE(text, english) << "language " << language;
            }
        }
    }
    for (const std::string& line : stage.logLines()) {
        EXPECT_EQ(line.find("texts:"), std::string::npos) << line;
    }
}

// Decodes UTF-8 and expects well-formed input, as the sequence length is taken from the lead byte
// alone. For 一, bytes E4 B8 80, the length is 3 and the mask 0x0F leaves 4; adding six bits from
// each following byte gives 0x138 and then 0x4E00.
std::u32string codepointsOf(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        // The bound on i + k stops a sequence cut off at the end of the string from reading past
        // it.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
        out += code;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Texts the game writes with "fonts/WRYH.ttf" (dialogs, notices, hints on Home); the others
// take their language's font.
bool inDialogFont(const std::string& key) {
    // A prefix counts only at the start of the key. "shop.buy" has no closing dot, so it takes in
    // shop.buyDiamonds and shop.buyBoxes but leaves other shop texts to the language's font.
    for (const char* prefix : {"home.", "slot.", "guide.", "offline.", "box.", "shop.buy", "wait.", "desktop."}) {
        if (key.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The fonts are cut down to what the table needs: the font each text is written with has
// every glyph of it in every language.
TEST_F(GameTable, TheFontsHoldEveryGlyphOfTheTable) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    for (int language = 0; language < TextTable::kLanguageCount; ++language) {
        // Each key falls into exactly one of the two passes, so a font is loaded once per pass and
        // not once per key.
        for (const bool dialogs : {false, true}) {
            const std::string file = dialogs ? "fonts/WRYH.ttf" : Caption::fontFor(language);
            engine::RefPtr<engine::Font> font(engine::Font::createWithFile(files.fullPathForFilename(file)));
            // An assertion, not an expectation, because the font is dereferenced below.
            ASSERT_TRUE(font) << file;
            for (const std::string& key : texts().keys()) {
                if (inDialogFont(key) != dialogs) continue;
                for (char32_t c : codepointsOf(texts().entry(key, language))) {
                    // Line breaks and spaces draw nothing, so the font needs no glyph for them.
                    if (c == U'\n' || c == U' ') continue;
                    // std::hex stays in force on the stream, hence std::dec before the language
                    // index. The cast prints the code point as a number.
                    EXPECT_TRUE(font->hasGlyph(c)) << file << " lacks U+" << std::hex << static_cast<unsigned>(c)
                                                   << " of " << key << " in language " << std::dec << language;
                }
            }
        }
    }
}

std::vector<std::string> menuCaptions(const Home& home) {
    std::vector<std::string> captions;
    for (const engine::Sprite* button : home.functionMenuButtons) {
        const auto* label = button ? dynamic_cast<const engine::Label*>(button->getChildByName(Caption::kName)) : nullptr;
        captions.push_back(label ? label->getString() : "<none>");
    }
    return captions;
}

// The settings screen keeps its words while it stays open; the Home screen's menu takes the
// new language as soon as the language list is left.
TEST_F(GameTable, TheHomeMenuTakesTheLanguageChosenWhenTheListCloses) {
    // Language and guide state are set before startHome() so that Home is built with them.
    stage.setLanguage(1);
    DataHandle::getInstance()->setIsGuideFinish(true);
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    const float h = home->visibleSize.height;
    const std::vector<std::string> english = {"Spinner", "Upgrade", "Boxes", "Awards", "Shop"};
    EXPECT_EQ(menuCaptions(*home), english);

    home->addChild(SetUpLayer::create(), 35);
    stage.frames(2);
    // Tap points are worked out in Home's own coordinates and shifted by its position. This tap
    // opens the language list, and the frames after it let the list appear before the next tap.
    stage.tap(Vec2(164, h / 2) + home->getPosition());
    stage.frames(2);
    stage.tap(Vec2(384, h / 2 + 160) + home->getPosition());  // German, the third entry
    // Indexes count from zero, so the third entry stores 2. The choice is saved at once, while the
    // captions below are still English.
    EXPECT_EQ(DataHandle::getInstance()->getLanguageIndex(), 2);
    EXPECT_EQ(menuCaptions(*home), english);

    // Leaves the language list, which is what makes Home renew its captions.
    stage.tap(Vec2(60, h - 50) + home->getPosition());
    stage.frames(1);
    EXPECT_EQ(menuCaptions(*home), (std::vector<std::string>{"Kreisel", "Verbessern", "Boxen", "Erfolge", "Laden"}));
    // The new caption must replace the old one. menuCaptions() looks up a single child by name, so
    // a leftover label beneath would go unnoticed without this count.
    for (const engine::Sprite* button : home->functionMenuButtons) EXPECT_EQ(button->getChildrenCount(), 1u);
}

}  // namespace
