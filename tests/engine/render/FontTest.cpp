/*
 * Checks the font cache and the fonts it hands out against two system fonts: measuring, kerning,
 * glyph masks, and what happens with files that cannot be used. The fixture copies the fonts into
 * the stage's writable folder and makes that the resource folder, so that the tests can ask for
 * them by relative path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/base/Director.h"
#include "engine/render/FontCache.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::Font;
using engine::FontCache;
using testing_support::Stage;

// The tests need both files installed at these places; if a copy fails, SetUp fails and the test
// body is not run.
const char* const kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::useResourceDir(stage_.writableDir());
        ASSERT_FALSE(testing_support::copyFont(kLatinFont, stage_.writableDir(), "fonts/Latin.ttf").empty());
        ASSERT_FALSE(testing_support::copyFont(kCjkFont, stage_.writableDir(), "fonts/Hans.otf").empty());
    }
    FontCache& fonts() { return Director::getInstance()->getFontCache(); }

    Stage stage_;
};

TEST_F(FontTest, MeasuresScaleWithThePixelSize) {
    Font* font = fonts().getFont("fonts/Latin.ttf");
    ASSERT_NE(font, nullptr);
    const auto small = font->getMetrics(20);
    const auto large = font->getMetrics(40);
    EXPECT_GT(small.ascender, 0);
    EXPECT_LT(small.descender, 0);
    // The descender is negative, so the subtraction adds the two heights.
    EXPECT_GE(small.lineHeight, small.ascender - small.descender);
    EXPECT_LT(small.lineHeight, 40);
    EXPECT_NEAR(large.lineHeight, 2 * small.lineHeight, 1e-3);
    EXPECT_NEAR(font->measure(U"Whirligo", 40), 2 * font->measure(U"Whirligo", 20), 1e-3);
}

TEST_F(FontTest, LineWidthIsTheSumOfAdvancesAndKerning) {
    Font* font = fonts().getFont("fonts/Latin.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->getAdvance(U'W', 24), font->getAdvance(U'i', 24));
    EXPECT_GT(font->getAdvance(U' ', 24), 0);
    const std::u32string text = U"AVATAR";
    float sum = 0;
    // Kerning belongs to a pair, so six letters have six advances and five kernings.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) sum += font->getKerning(text[i - 1], text[i], 24);
        sum += font->getAdvance(text[i], 24);
    }
    EXPECT_NEAR(font->measure(text, 24), sum, 1e-3);
    EXPECT_EQ(font->measure(U"", 24), 0);
}

TEST_F(FontTest, ACollectionGivesItsFirstFaceWithChineseGlyphs) {
    // The name ends in .otf but the content is a collection, so the face has to be found by what
    // is in the file.
    Font* font = fonts().getFont("fonts/Hans.otf");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->hasGlyph(U'中'));
    EXPECT_TRUE(font->hasGlyph(U'币'));
    const float one = font->measure(U"金", 40);
    EXPECT_GT(one, 30);
    EXPECT_NEAR(font->measure(U"金币不足", 40), 4 * one, 1.0);
    Font* latin = fonts().getFont("fonts/Latin.ttf");
    EXPECT_FALSE(latin->hasGlyph(U'中'));
}

TEST_F(FontTest, RendersGlyphMasksForTheRenderer) {
    Font* font = fonts().getFont("fonts/Latin.ttf");
    ASSERT_NE(font, nullptr);
    engine::GlyphBitmap glyph;
    ASSERT_TRUE(font->renderGlyph(U'H', 32, glyph));
    EXPECT_GT(glyph.width, 10);
    EXPECT_GT(glyph.height, 15);
    EXPECT_LE(glyph.height, 32);
    EXPECT_NEAR(glyph.top, glyph.height, 1);  // 'H' sits on the baseline
    EXPECT_NEAR(glyph.advance, font->getAdvance(U'H', 32), 0.01);
    ASSERT_EQ(glyph.coverage.size(), static_cast<std::size_t>(glyph.width * glyph.height));
    EXPECT_EQ(*std::max_element(glyph.coverage.begin(), glyph.coverage.end()), 255);
    // The middle of the crossbar is ink, the middle of the top edge is not.
    const int midRow = glyph.height / 2;
    // Rows follow one another without padding, so a pixel is at row * width + column; row 0 is the
    // top.
    EXPECT_GT(glyph.coverage[static_cast<std::size_t>(midRow * glyph.width + glyph.width / 2)], 200);
    EXPECT_EQ(glyph.coverage[static_cast<std::size_t>(glyph.width / 2)], 0);

    // A space succeeds with an empty mask, and its advance still moves the pen. Size zero is
    // refused.
    ASSERT_TRUE(font->renderGlyph(U' ', 32, glyph));
    EXPECT_TRUE(glyph.coverage.empty());
    EXPECT_GT(glyph.advance, 0);
    EXPECT_FALSE(font->renderGlyph(U'H', 0, glyph));
}

TEST_F(FontTest, TheCacheLoadsEachFileOnce) {
    Font* font = fonts().getFont("fonts/Latin.ttf");
    ASSERT_NE(font, nullptr);
    // A full path to the same file must lead to the entry that the relative path made, not to a
    // second one.
    EXPECT_EQ(fonts().getFont((stage_.writableDir() / "fonts/Latin.ttf").string()), font);
    EXPECT_EQ(fonts().size(), 1u);
    EXPECT_EQ(font->getFamilyName(), "DejaVu Sans");
}

TEST_F(FontTest, AFileThatIsNotAFontGivesNullAndOneLogLine) {
    // The temporary stream closes at the end of the statement, so the text is written before the
    // font is asked for.
    std::ofstream(stage_.writableDir() / "fonts/fake.ttf") << "plain text";
    struct Case {
        const char* file;
        const char* logStart;
    };
    const Case cases[] = {
        {"fonts/missing.ttf", "FontCache: font 'fonts/missing.ttf' not found"},
        {"fonts/fake.ttf", "FontCache: cannot load font '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        stage_.clearLog();
        EXPECT_EQ(fonts().getFont(c.file), nullptr);
        ASSERT_EQ(stage_.logLines().size(), 1u);
        // Finding the text at position 0 means that the line starts with it.
        EXPECT_EQ(stage_.logLines()[0].rfind(c.logStart, 0), 0u) << stage_.logLines()[0];
    }
}

}  // namespace
