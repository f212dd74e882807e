/*
 * Checks the three number rows that Home draws from digit strips: the gold counter, the prop
 * counts and the box count. The table-driven tests start a Home on a GameStage, draw a throwaway
 * amount and then the amount under test, so a sprite that outlives its redraw is noticed. Each
 * expected row is a list of Cell values, which expectRow compares with the sprites Home keeps,
 * from left to right. The expected x values are written out as numbers and hold for a screen whose
 * middle is x = 384.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HomeProbe.h"
#include "engine/base/Director.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameStage.h"

namespace {

using engine::Rect;
using engine::Sprite;
using engine::Vec2;
using testing_support::GameStage;

// Goes through the same texture cache as the game. expectRow compares texture pointers, so the
// check relies on the cache handing back one texture per file.
engine::Texture2D* picture(const char* file) {
    return engine::Director::getInstance()->getTextureCache().addImage(file);
}

// One drawn sprite: its centre x, its picture and the cell cut from it.
struct Cell {
    float x;
    const char* file;
    Rect rect;
};

// Compares by index, so the sprites must be stored in the order in which they stand on the screen.
// The row shares one y and one z, while x, picture and cut-out differ per cell.
void expectRow(const std::vector<Sprite*>& sprites, const std::vector<Cell>& cells, float y, int z, Home* home) {
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // carries on after it.
    ASSERT_EQ(sprites.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sprites[i]->getParent(), home);
        EXPECT_EQ(sprites[i]->getPosition(), Vec2(cells[i].x, y));
        EXPECT_EQ(sprites[i]->getLocalZOrder(), z);
        EXPECT_EQ(sprites[i]->getTexture(), picture(cells[i].file));
        EXPECT_EQ(sprites[i]->getTextureRect(), cells[i].rect);
    }
}

constexpr const char* kCoin = "res/mainInterFace/bi_03.png";
constexpr const char* kDigits = "res/mainInterFace/fenshu.png";
constexpr const char* kUnits = "res/mainInterFace/danwei.png";

// The strip starts with the point, and the digits follow at steps of 50, hence the d + 1: digit 0
// is cut at x = 50 and digit 9 at x = 500.
Rect digit(int d) { return Rect(static_cast<float>((d + 1) * 50), 0, 50, 70); }
const Rect kPoint(0, 0, 26, 70);
const Rect kCoinRect(0, 0, 50, 50);

// The name becomes the suffix of the test's name, so it must be unique in the table and made of
// letters and digits only.
struct GoldCase {
    const char* name;
    std::int64_t gold;
    std::vector<Cell> cells;
};

class GoldCounter : public ::testing::TestWithParam<GoldCase> {};

TEST_P(GoldCounter, DrawsACoinAndOneCellPerTokenCentredOnTheScreen) {
    GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    // Drawn twice: the second drawing replaces the first.
    home->changeGoldNumUI(987654321);
    home->changeGoldNumUI(GetParam().gold);
    // Also used below to find the row's sprites with ==, so it has to be worked out just as Home
    // does it, without rounding.
    const float y = home->visibleSize.height - 200;
    expectRow(home->goldCounterSprites, GetParam().cells, y, 2, home);

    // Nothing else is left on the counter's row.
    std::size_t onRow = 0;
    // Walks the layer's real children, because goldCounterSprites alone cannot reveal a sprite
    // that was dropped from the vector but left on the screen.
    for (Sprite* sprite : homescreen::childrenOf<Sprite>(home))
        if (sprite->getPositionY() == y && sprite->getLocalZOrder() == 2) ++onRow;
    EXPECT_EQ(onRow, GetParam().cells.size());
}

// A row is as wide as the sum of its cells and is centred on 384. Zero has a coin and one digit,
// 50 + 50 = 100 wide, so it starts at 334 and the centres are 359 and 409. A point takes 26, the
// units k and m take 60, and the two-letter units take 100.
INSTANTIATE_TEST_SUITE_P(
    Amounts, GoldCounter,
    ::testing::Values(
        GoldCase{"Zero", 0, {{359, kCoin, kCoinRect}, {409, kDigits, digit(0)}}},
        // 1 . 2 3 k: width 286, start 241, centres 25 75 113 151 201 256.
        GoldCase{"Thousands",
                 1234,
                 {{266, kCoin, kCoinRect},
                  {316, kDigits, digit(1)},
                  {354, kDigits, kPoint},
                  {392, kDigits, digit(2)},
                  {442, kDigits, digit(3)},
                  {497, kUnits, Rect(0, 0, 60, 70)}}},
        // 9 9 9: width 200, start 284.
        GoldCase{"ThreeDigits",
                 999,
                 {{309, kCoin, kCoinRect}, {359, kDigits, digit(9)}, {409, kDigits, digit(9)}, {459, kDigits, digit(9)}}},
        // 1 . 0 0 aa: width 326, start 221.
        GoldCase{"Aa",
                 1000000000000000LL,
                 {{246, kCoin, kCoinRect},
                  {296, kDigits, digit(1)},
                  {334, kDigits, kPoint},
                  {372, kDigits, digit(0)},
                  {422, kDigits, digit(0)},
                  {497, kUnits, Rect(180, 0, 100, 70)}}},
        // 1 . 0 0 kb, the unit cell after "ab" in the strip.
        GoldCase{"Kb",
                 1000000000000LL,
                 {{246, kCoin, kCoinRect},
                  {296, kDigits, digit(1)},
                  {334, kDigits, kPoint},
                  {372, kDigits, digit(0)},
                  {422, kDigits, digit(0)},
                  {497, kUnits, Rect(380, 0, 100, 70)}}},
        // 1 2 . 3 4 m: width 336, start 216.
        GoldCase{"Millions",
                 12345678,
                 {{241, kCoin, kCoinRect},
                  {291, kDigits, digit(1)},
                  {341, kDigits, digit(2)},
                  {379, kDigits, kPoint},
                  {417, kDigits, digit(3)},
                  {467, kDigits, digit(4)},
                  {522, kUnits, Rect(60, 0, 60, 70)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoldCounter, ATokenWithoutAPictureIsLeftOutAndLogged) {
    GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    // Negative amounts come back as one token of their whole text, which has no cell.
    home->changeGoldNumUI(-5);
    ASSERT_EQ(home->goldCounterSprites.size(), 1u);
    // The one remaining sprite stands at 384, the middle of the screen, so the token that was left
    // out adds no width to the row.
    EXPECT_EQ(home->goldCounterSprites[0]->getPosition(), Vec2(384, home->visibleSize.height - 200));
    EXPECT_TRUE(stage.logged("changeGoldNumUI: no picture for \"-5\", left out"));
}

// A which of 0 selects the speed prop, and the table's other values, 1 and 7, both land on the
// gold prop. xs and digits run in parallel, one entry per expected sprite.
struct CountCase {
    const char* name;
    int count;
    int which;
    std::vector<float> xs;
    std::vector<int> digits;
};

class PropCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(PropCount, DrawsTheDigitsRightOfTheButtonCentre) {
    GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    const CountCase& c = GetParam();
    // Four digits first, so that the shorter numbers in the table must also get rid of surplus
    // sprites.
    home->changePropNumUI(4321, c.which);
    home->changePropNumUI(c.count, c.which);
    const float h = home->visibleSize.height;
    std::vector<Cell> cells;
    // Digits are 15 wide here and the strip has no leading point, so digit d is cut at d * 15: 5
    // starts at 75.
    for (std::size_t j = 0; j < c.xs.size(); ++j)
        cells.push_back({c.xs[j], "res/mainInterFace/daojushu.png",
                         Rect(static_cast<float>(c.digits[j] * 15), 0, 15, 20)});
    // The two props differ only in their vector and their height: 240 below the top for speed, 360
    // for gold.
    expectRow(c.which == 0 ? home->speedPropNumSprites : home->goldPropNumSprites, cells,
              c.which == 0 ? h - 240 : h - 360, 10, home);
    // The other prop's count is untouched (both are 0 on a fresh start).
    EXPECT_EQ((c.which == 0 ? home->goldPropNumSprites : home->speedPropNumSprites).size(), 1u);
}

// Digits stand 15 apart around x = 701. One digit is at 701 and three are at 686, 701 and 716,
// while two are at 693 and 708, half a unit left of the exact middle. A negative count is drawn as
// 0, unlike the gold counter, which leaves it out.
INSTANTIATE_TEST_SUITE_P(Counts, PropCount,
                         ::testing::Values(CountCase{"SpeedZero", 0, 0, {701}, {0}},
                                           CountCase{"SpeedTwelve", 12, 0, {693, 708}, {1, 2}},
                                           CountCase{"GoldTwelve", 12, 1, {693, 708}, {1, 2}},
                                           CountCase{"GoldOther", 305, 7, {686, 701, 716}, {3, 0, 5}},
                                           CountCase{"NegativeAsZero", -3, 1, {701}, {0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// clamped tells whether the limit message must be in the log, which the digits alone cannot show:
// 9999 and 10000 look the same.
struct BoxCase {
    const char* name;
    int count;
    std::vector<float> xs;
    std::vector<int> digits;
    bool clamped;
};

class BoxCount : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxCount, DrawsAtTheBoxLabelAndClampsAt9999) {
    GameStage stage;
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    const BoxCase& c = GetParam();
    home->changeBoxTishiNumUI(55);
    home->changeBoxTishiNumUI(c.count);
    std::vector<Cell> cells;
    // The box strip has cells of 18 by 24 with digit 0 at its left end, so digit 7 is cut at x =
    // 126.
    for (std::size_t j = 0; j < c.xs.size(); ++j)
        cells.push_back({c.xs[j], "res/openBox/xiangzisuh.png", Rect(static_cast<float>(c.digits[j] * 18), 0, 18, 24)});
    expectRow(home->boxNumSprites, cells, home->visibleSize.height - 106, 21, home);
    // Compares both ways: the message must appear above the limit and must stay away at or below
    // it.
    EXPECT_EQ(stage.logged("箱子只能购买9999"), c.clamped);
}

// The row is centred on 411 with 18 between digits, so four digits run from 411 - 27 = 384 to 438.
// Limit and JustAbove pin the boundary from both sides.
INSTANTIATE_TEST_SUITE_P(Counts, BoxCount,
                         ::testing::Values(BoxCase{"Seven", 7, {411}, {7}, false},
                                           BoxCase{"Limit", 9999, {384, 402, 420, 438}, {9, 9, 9, 9}, false},
                                           BoxCase{"JustAbove", 10000, {384, 402, 420, 438}, {9, 9, 9, 9}, true},
                                           BoxCase{"FarAbove", 123456789, {384, 402, 420, 438}, {9, 9, 9, 9}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
