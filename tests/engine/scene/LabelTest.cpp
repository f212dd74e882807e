/*
 * Labels are laid out with real fonts and judged by their lines: the glyphs in a line, its width,
 * its x and baseline, and the content size that results. The fixture makes the stage's writable
 * directory the resource directory and copies the fonts there first, since creating a label loads
 * its font by relative name. Expected widths are measured with the same cached font and not
 * written down as numbers, so the tests check how text is broken and placed without fixing the
 * font's own metrics.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/render/FontCache.h"
#include "engine/scene/Label.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Label;
using engine::LabelLine;
using engine::Size;
using engine::TextHAlign;
using engine::TextVAlign;
using testing_support::Stage;

constexpr const char* kSans = "fonts/Sans.ttf";
constexpr const char* kHans = "fonts/Hans.otf";

// Reads the characters back from the placed glyphs, so it shows what the layout kept and not what
// the label was given.
std::u32string textOf(const LabelLine& line) {
    std::u32string text;
    for (const auto& glyph : line.glyphs) text.push_back(glyph.codepoint);
    return text;
}

// With an empty separator the result can be compared with the source text, which reveals
// characters lost or doubled at a line break. The separator is left out as long as nothing has
// been collected, so empty leading lines add none.
std::u32string joined(const Label& label, std::u32string_view separator) {
    std::u32string all;
    for (const auto& line : label.getLines()) {
        if (!all.empty()) all += separator;
        all += textOf(line);
    }
    return all;
}

class LabelTest : public ::testing::Test {
protected:
    // copyFont() returns an empty result when it fails. A machine without these two system fonts
    // therefore stops here with a clear failure and does not fail later on null labels.
    void SetUp() override {
        testing_support::useResourceDir(stage_.writableDir());
        ASSERT_FALSE(testing_support::copyFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                               stage_.writableDir(), kSans)
                         .empty());
        ASSERT_FALSE(testing_support::copyFont("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                               stage_.writableDir(), kHans)
                         .empty());
    }
    // Measures without any wrapping, so it gives the width that a piece of text would need on one
    // line.
    float widthOf(const char32_t* text, const char* font, float size) {
        return engine::Director::getInstance()->getFontCache().getFont(font)->measure(text, size);
    }

    Stage stage_;
};

TEST_F(LabelTest, ContentSizeGrowsWithTextAndFontSize) {
    struct Case {
        const char* text;
        const char* font;
        float size;
    };
    // Each case is wider than the one before it: more letters or a larger size.
    const Case cases[] = {
        {"Gold", kSans, 24},       {"金币", kHans, 48},       {"Gold coins", kSans, 24},
        {"金币不足", kHans, 48}, {"Gold coins", kSans, 48}, {"金币不足金币不足", kHans, 48},
    };
    // Starts at 0, so the first label must have a width as well. Both fonts share one ascending
    // chain, which makes the order of the rows matter.
    float previousWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = Label::createWithTTF(c.text, c.font, c.size);
        ASSERT_NE(label, nullptr);
        const Size size = label->getContentSize();
        EXPECT_GT(size.width, previousWidth);
        EXPECT_EQ(label->getLines().size(), 1u);
        EXPECT_FLOAT_EQ(size.height, label->getLineHeight());
        // The line height has to exceed the font size but stay below 1.6 times it: for size 24
        // that is between 24 and 38.4.
        EXPECT_GT(size.height, c.size);
        EXPECT_LT(size.height, 1.6f * c.size);
        previousWidth = size.width;
    }
    // Metrics scale in proportion, so doubling the size from 24 to 48 doubles the height exactly,
    // with no rounding to whole pixels.
    EXPECT_FLOAT_EQ(Label::createWithTTF("Gold", kSans, 48)->getContentSize().height,
                    2 * Label::createWithTTF("Gold", kSans, 24)->getContentSize().height);
}

TEST_F(LabelTest, NewlinesStackLinesOneLineHeightApart) {
    struct Case {
        const char* text;
        std::size_t lines;
        const char32_t* widest;
    };
    // A newline ends one line and opens another, so "one\n" has two lines and "\n\n" has three,
    // while an empty text has none. "\r\n" is a single break, and the width check shows that the
    // "\r" takes up no room.
    const Case cases[] = {
        {"a\nbb\nccc", 3, U"ccc"}, {"wide line\nx", 2, U"wide line"}, {"one\n", 2, U"one"},
        {"\n\n", 3, U""},          {"crlf line\r\nend", 2, U"crlf line"},       {"", 0, U""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = Label::createWithTTF(c.text, kSans, 30);
        ASSERT_NE(label, nullptr);
        const auto& lines = label->getLines();
        ASSERT_EQ(lines.size(), c.lines);
        const float lh = label->getLineHeight();
        EXPECT_NEAR(label->getContentSize().height, static_cast<float>(c.lines) * lh, 1e-3);
        EXPECT_NEAR(label->getContentSize().width, widthOf(c.widest, kSans, 30), 1e-3);
        // Y points up, so a later line has the smaller baseline and the difference is taken from
        // the earlier line.
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i - 1].baseline - lines[i].baseline, lh, 1e-3);
        if (!lines.empty()) {
            // The top of the first line's letters has to lie inside the box and within a quarter
            // of a line height of its upper edge. A block shifted down by a line would fail here.
            const float top = lines[0].baseline + label->getFontMetrics().ascender;
            EXPECT_LE(top, label->getContentSize().height + 1e-3);
            EXPECT_GT(top, label->getContentSize().height - 0.25f * lh);
        }
    }
}

TEST_F(LabelTest, AGivenWidthWrapsBetweenWords) {
    const std::string text = "Whether to spend 100 gold coins unlock the current card slot?";
    // A height of 0 leaves the height open: the box takes the given width and grows with the
    // number of lines.
    Label* label = Label::createWithTTF(text, kSans, 40, Size(300, 0));
    ASSERT_NE(label, nullptr);
    const auto& lines = label->getLines();
    EXPECT_GE(lines.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_LE(line.width, 300.0f);
        EXPECT_GT(line.width, 0.0f);
        EXPECT_NE(textOf(line).front(), U' ');
    }
    // Words stay whole and keep their spaces: the lines joined give the text back.
    EXPECT_EQ(joined(*label, U""), std::u32string(text.begin(), text.end()));
    // The content width is the width asked for, not that of the longest line, which is usually
    // narrower.
    EXPECT_EQ(label->getContentSize().width, 300);
    EXPECT_NEAR(label->getContentSize().height, static_cast<float>(lines.size()) * label->getLineHeight(), 1e-3);

    // Greedy: the first word of each next line would not have fitted on the line before.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Rebuilds the line before with one more word: trailing spaces off, then a single space
        // and the next line's first word. If that fits within 300, the line was broken too early.
        // When the next line is a single word, find() returns npos and substr() takes all of it.
        std::u32string next = textOf(lines[i]);
        std::u32string grown = textOf(lines[i - 1]);
        while (!grown.empty() && grown.back() == U' ') grown.pop_back();
        grown += U" " + next.substr(0, next.find(U' '));
        EXPECT_GT(widthOf(grown.c_str(), kSans, 40), 300) << i;
    }
}

TEST_F(LabelTest, AWordWiderThanTheLineIsCutBetweenLetters) {
    Label* label = Label::createWithTTF("Supercalifragilistic go", kSans, 40, Size(150, 0));
    ASSERT_NE(label, nullptr);
    // The long word alone needs more than one line of 150, so a line that simply overflowed would
    // give too few lines here and break the width limit below.
    ASSERT_GE(label->getLines().size(), 3u);
    for (const auto& line : label->getLines()) EXPECT_LE(line.width, 150.0f);
    // Cutting inside a word must not add a hyphen or drop a letter.
    EXPECT_EQ(joined(*label, U""), U"Supercalifragilistic go");
}

TEST_F(LabelTest, ChineseBreaksBetweenAnyCharactersButNotBeforeClosingPunctuation) {
    const char* text = "金币不足，请稍后再试。金币不足";
    // Exactly four characters wide: a plain break would put the comma first on line two.
    const float width = widthOf(U"金币不足", kHans, 40) + 0.01f;
    Label* label = Label::createWithTTF(text, kHans, 40, Size(width, 0));
    ASSERT_NE(label, nullptr);
    const auto& lines = label->getLines();
    ASSERT_GE(lines.size(), 4u);
    for (const auto& line : lines) {
        const std::u32string t = textOf(line);
        EXPECT_LE(line.width, width);
        EXPECT_NE(t.front(), U'，');
        EXPECT_NE(t.front(), U'。');
    }
    // Four characters would fit, but the comma would then begin line two. The fourth character
    // moves down with it, leaving three on this line.
    EXPECT_EQ(textOf(lines[0]), U"金币不");
    EXPECT_EQ(textOf(lines[1]).substr(0, 2), U"足，");
    EXPECT_EQ(joined(*label, U""), U"金币不足，请稍后再试。金币不足");
}

TEST_F(LabelTest, AlignmentPlacesLinesInsideTheGivenBox) {
    struct Case {
        TextHAlign h;
        TextVAlign v;
        float lineX;    // for a line of width w in a box 400 wide: fraction of (400 − w)
        float blockY;   // the text block's top: fraction of the free height below the box top
    };
    const Case cases[] = {
        {TextHAlign::Left, TextVAlign::Top, 0, 0},
        {TextHAlign::Center, TextVAlign::Center, 0.5f, 0.5f},
        {TextHAlign::Right, TextVAlign::Bottom, 1, 1},
    };
    for (const Case& c : cases) {
        // Two lines of different length, so that aligning the block as a whole, and not line by
        // line, would put the shorter one in the wrong place.
        Label* label = Label::createWithTTF("short\nmuch longer line", kSans, 24, Size(400, 300), c.h, c.v);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize(), Size(400, 300));
        const auto& lines = label->getLines();
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) EXPECT_NEAR(line.x, c.lineX * (400 - line.width), 1e-3);
        const float textHeight = 2 * label->getLineHeight();
        const float expectedTop = 300 - c.blockY * (300 - textHeight);
        const auto& metrics = label->getFontMetrics();
        // The line height can be larger than the letters need. Half of that surplus belongs above
        // the first line, so it is added to the ascender to find the true top of the block. The
        // descender is subtracted because it lies below the baseline as a negative number.
        const float gap = label->getLineHeight() - (metrics.ascender - metrics.descender);
        EXPECT_NEAR(lines[0].baseline + label->getFontMetrics().ascender + gap / 2, expectedTop, 1e-3);
    }
}

TEST_F(LabelTest, SetStringLaysOutAgain) {
    Label* label = Label::createWithTTF("", kSans, 24);
    ASSERT_NE(label, nullptr);
    // An empty text gives a label of no size, not a null, so the string can be set later.
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    label->setString("12345");
    const Size one = label->getContentSize();
    EXPECT_GT(one.width, 0);
    label->setString("12345\n12345");
    // Repeating the same line leaves the width alone and doubles the height. Lines kept from the
    // earlier text would show up here.
    EXPECT_FLOAT_EQ(label->getContentSize().width, one.width);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 2 * one.height);
    EXPECT_EQ(label->getString(), "12345\n12345");
}

TEST_F(LabelTest, DecodesUtf8AndReplacesBrokenBytes) {
    struct Case {
        const char* text;
        std::u32string glyphs;
    };
    // A broken sequence gives one replacement character per byte, so the three bytes of the
    // surrogate give three. The literal "a\xff" "b" is split in two because the b would otherwise
    // be read as another hex digit of the escape.
    const Case cases[] = {
        {"caf\xc3\xa9", U"café"},
        {"\xe9\x87\x91", U"金"},
        {"\xf0\x9f\x8e\xa1", U"\U0001F3A1"},
        {"a\xff" "b", U"a\uFFFDb"},
        {"\xe9\x87", U"\uFFFD\uFFFD"},          // cut short
        {"\xc0\xaf", U"\uFFFD\uFFFD"},          // overlong
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF(c.text, kSans, 20);
        ASSERT_NE(label, nullptr);
        // A bad byte must not end the text or start a new line, so one line is expected in each
        // row.
        ASSERT_EQ(label->getLines().size(), 1u);
        EXPECT_EQ(textOf(label->getLines()[0]), c.glyphs);
    }
}

TEST_F(LabelTest, LooksLikeALabelByDefault) {
    Label* label = Label::createWithTTF("x", kSans, 24);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_TRUE(label->isCascadeOpacityEnabled());
    // Opaque white, so a colour set on the label later is not darkened by the default.
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 255, 255, 255}));
    EXPECT_EQ(label->getFontFile(), kSans);
    EXPECT_FLOAT_EQ(label->getFontSize(), 24);
}

TEST_F(LabelTest, AMissingFontGivesNullAndALogLine) {
    // Empties the log first, so the message found below has to come from this attempt. The fixture
    // copies two fonts, and this name is neither of them.
    stage_.clearLog();
    EXPECT_EQ(Label::createWithTTF("text", "fonts/WRYH.ttf", 24), nullptr);
    EXPECT_TRUE(stage_.logged("FontCache: font 'fonts/WRYH.ttf' not found"));
}

}  // namespace
