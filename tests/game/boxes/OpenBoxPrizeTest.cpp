/*
 * Checks how an opened box turns drawn numbers into prizes: what is paid into the stored counts,
 * what goes into prizeRecord and which picture each bubble shows. The expected values come from a
 * table of number bands kept here, independent of the screen's own code. PrizeTable calls the
 * prize function directly on a layer off the stage, while the opening tests go through the box
 * screen. Where a result depends on chance, the test seeds the shared generator, draws the numbers
 * itself, and seeds it again with the same value so that the screen draws the same ones.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "BoxesFixture.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "ui/QuickC.h"

namespace {

using boxes::BoxesTest;
using boxes::data;
using boxes::seed;
using homescreen::childrenOf;

// The prize of each band of numbers: what it pays and which picture its bubble holds.
struct Band {
    // The last number of the band, included; the band starts right after the previous one's last.
    int last;
    const char* picture;  // null: a spinner
    int goldProps, speedProps, diamonds;
    // Only a flag, because the amount is drawn once for each box and is not fixed by the band.
    bool gold;
};
// 0 to 71 pay gold, 72 to 78 a gold prop, 79 to 86 a speed prop, 87 to 96 a diamond and 97 to 99 a
// spinner.
constexpr Band kBands[] = {{71, "res/openBox/BI.png", 0, 0, 0, true},
                           {78, "res/openBox/qian.png", 1, 0, 0, false},
                           {86, "res/openBox/jiasu_03.png", 0, 1, 0, false},
                           {96, "res/openBox/zuanshi_03.png", 0, 0, 1, false},
                           {99, nullptr, 0, 0, 0, false}};

// Takes the first band that reaches the number, so the table must stay in ascending order: 72
// passes the gold band and stops at 78.
const Band& bandOf(int number) {
    for (const Band& band : kBands)
        if (number <= band.last) return band;
    return kBands[4];
}

// A snapshot of every count a prize can change. Tests take one before and one after and compare
// the differences, so earlier rounds do not matter.
struct Held {
    std::int64_t gold;
    int goldProps, speedProps, diamonds, unlocked;
    static Held now() {
        return {data().getAllSpinnerGold(), data().getCurrentGoldPropNum(), data().getCurrentAutoSpeedPropNum(),
                data().getCurrentDiamondNum(), data().getCurrentUnLockSpinnerNum()};
    }
};

std::set<int> lockedSpinners() {
    std::set<int> locked;
    for (const SpinnerModel& s : data().getSpinnerAllInfoFromPlist())
        if (!s.isUnLocked) locked.insert(s.spinnerIndex);
    return locked;
}

// The picture inside a bubble.
engine::Sprite* contentOf(engine::Sprite* bubble) {
    // Exactly one picture is expected; none or several give null, which the callers assert on.
    const auto inside = childrenOf<engine::Sprite>(bubble);
    return inside.size() == 1 ? inside.front() : nullptr;
}

// A box-opening screen that is not on the stage, for calling the prize table directly.
class PrizeTable : public ::testing::Test {
protected:
    // A fixed seed makes the choice of spinners repeat from run to run.
    void SetUp() override {
        data().setIsGuideFinish(true);
        data().setAllSpinnerGold(500);
        seed(12);
    }
    // Gives the layer what the prize function works on: the gold amount and a zeroed record of
    // gold, gold props, speed props, diamonds and spinner. The RefPtr keeps the layer alive, as no
    // parent holds it.
    engine::RefPtr<OpenBoxLayer> freshLayer(int goldAmount) {
        engine::RefPtr<OpenBoxLayer> layer(OpenBoxLayer::create());
        layer->goldPrizeAmount = goldAmount;
        layer->prizeRecord.assign(5, 0);
        return layer;
    }

    testing_support::GameStage stage;
};

TEST_F(PrizeTable, EveryNumberPaysAndRecordsItsBand) {
    for (int number = 0; number < 100; ++number) {
        SCOPED_TRACE(number);
        const Band& band = bandOf(number);
        const Held before = Held::now();
        // Taken before the prize, since afterwards the won spinner is no longer in the set.
        const std::set<int> locked = lockedSpinners();
        auto layer = freshLayer(37);
        layer->producePropByrandomNum(number, number % 5);
        const Held after = Held::now();

        EXPECT_EQ(after.gold - before.gold, band.gold ? 37 : 0);
        EXPECT_EQ(after.goldProps - before.goldProps, band.goldProps);
        EXPECT_EQ(after.speedProps - before.speedProps, band.speedProps);
        EXPECT_EQ(after.diamonds - before.diamonds, band.diamonds);
        // A band without a picture is the spinner band, the only one that raises the number of
        // unlocked spinners.
        EXPECT_EQ(after.unlocked - before.unlocked, band.picture ? 0 : 1);
        const std::vector<int>& record = layer->prizeRecord;
        ASSERT_EQ(record.size(), 5u);
        EXPECT_EQ(record[0], band.gold ? 37 : 0);
        EXPECT_EQ(record[1], band.goldProps);
        EXPECT_EQ(record[2], band.speedProps);
        EXPECT_EQ(record[3], band.diamonds);

        const auto bubbles = homescreen::spritesFrom(layer.get(), "res/openBox/qipao.png");
        ASSERT_EQ(bubbles.size(), 1u);
        engine::Sprite* content = contentOf(bubbles.front());
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->getPosition(), engine::Vec2(bubbles.front()->getContentSize().width / 2,
                                                       bubbles.front()->getContentSize().height / 2));
        if (band.picture) {
            EXPECT_EQ(record[4], 0);
            EXPECT_EQ(content->getFileName(), band.picture);
            EXPECT_FLOAT_EQ(content->getScale(), 1);
        } else {
            // The record keeps the index of the spinner, not a count, and it must name one that
            // was still locked.
            EXPECT_EQ(locked.count(record[4]), 1u) << "won spinner " << record[4] << " was locked";
            EXPECT_TRUE(data().getSpinnerInfoFromPlist(QuickC::int2str(record[4]), "SpinnerIsUnLocked").asBool());
            EXPECT_EQ(content->getFileName(),
                      data().getSpinnerInfoFromPlist(QuickC::int2str(record[4]), "SpinnerPrefer").asString());
            EXPECT_FLOAT_EQ(content->getScale(), 0.3f);
        }
    }
}

// A count at its limit (gold stored past 2^63, 32-bit counts at their top) takes nothing more:
// the prize pays and records nothing, the stored value stays, and nothing overflows.
TEST_F(PrizeTable, PrizesOnCountsAtTheirLimitPayNothingAndLeaveThemAsStored) {
    struct Case {
        const char* what;
        int number;
        const char* key;
        engine::Value stored;
        std::size_t record;
    };
    // One number from each of the four counted bands, with the place in the record where its prize
    // would appear.
    const Case cases[] = {
        {"gold 1e30", 0, "_spinner_all_gold", engine::Value(1e30), 0},
        {"gold props at 2^31 - 1", 75, "_GoldPropNum", engine::Value(INT_MAX), 1},
        {"speed props at 2^31 - 1", 80, "_AutoSpeedPropNum", engine::Value(INT_MAX), 2},
        {"diamonds at 2^31 - 1", 90, "_CurrentDiamondNum", engine::Value(INT_MAX), 3},
    };
    engine::UserDefault& store = engine::Director::getInstance()->getUserDefault();
    for (const Case& c : cases) {
        // Written under the raw key, so that the stored value is exactly the one named in the
        // case.
        ASSERT_TRUE(store.commitChanges({{c.key, c.stored}})) << c.what;
        auto layer = freshLayer(50);
        layer->producePropByrandomNum(c.number, 0);
        EXPECT_EQ(store.getValueForKey(c.key), c.stored) << c.what;
        EXPECT_EQ(layer->prizeRecord[c.record], 0) << c.what;
        // Taking the prize back goes by the record. As nothing was recorded, nothing may be
        // subtracted from the full count either.
        layer->deleteLastBoxPrize();
        EXPECT_EQ(store.getValueForKey(c.key), c.stored) << c.what;
    }
}

TEST_F(PrizeTable, FurtherSpinnersOfOneOpeningAreAppendedToTheRecord) {
    auto layer = freshLayer(10);
    for (int number : {97, 98, 99}) layer->producePropByrandomNum(number, 0);
    const std::vector<int>& record = layer->prizeRecord;
    // The first spinner takes entry 4 and the other two are appended: 5 + 2 = 7. Code that reads
    // the record must not assume five entries.
    ASSERT_EQ(record.size(), 7u);
    const std::set<int> won(record.begin() + 4, record.end());
    // Three different spinners: one won earlier in the same opening is not drawn again.
    EXPECT_EQ(won.size(), 3u);
    for (int index : won)
        EXPECT_TRUE(data().getSpinnerInfoFromPlist(QuickC::int2str(index), "SpinnerIsUnLocked").asBool());
}

TEST_F(PrizeTable, WithEverySpinnerOwnedTheSpinnerNumbersDrawAnotherPrize) {
    for (const SpinnerModel& s : data().getSpinnerAllInfoFromPlist())
        data().setSpinnerInfoToPlist(QuickC::int2str(s.spinnerIndex), "SpinnerIsUnLocked", true);
    const int all = data().getCurrentUnLockSpinnerNum();
    std::set<std::string> pictures;
    for (int s = 1; s <= 60; ++s) {
        // Cycles through 98, 99 and 97, so each spinner number is tried twenty times.
        const int number = 97 + s % 3;
        seed(s);
        // The replacement is drawn from 0 to 96, which leaves out the spinner numbers and so
        // cannot land on a spinner again.
        const Band& expected = bandOf(QuickC::getrandom(0, 96, 1).front());
        // Seeding again rewinds the generator to the draw just predicted. Nothing between here and
        // the prize call may draw a number, or the two would no longer match.
        seed(s);
        const Held before = Held::now();
        auto layer = freshLayer(20);
        layer->producePropByrandomNum(number, 2);
        const Held after = Held::now();
        ASSERT_EQ(layer->prizeRecord.size(), 5u) << s;
        EXPECT_EQ(layer->prizeRecord[4], 0) << s;
        EXPECT_EQ(after.gold - before.gold, expected.gold ? 20 : 0) << s;
        EXPECT_EQ(after.goldProps - before.goldProps, expected.goldProps) << s;
        EXPECT_EQ(after.speedProps - before.speedProps, expected.speedProps) << s;
        EXPECT_EQ(after.diamonds - before.diamonds, expected.diamonds) << s;
        const auto bubbles = homescreen::spritesFrom(layer.get(), "res/openBox/qipao.png");
        ASSERT_EQ(bubbles.size(), 1u);
        ASSERT_NE(contentOf(bubbles.front()), nullptr);
        EXPECT_EQ(contentOf(bubbles.front())->getFileName(), expected.picture) << s;
        pictures.insert(expected.picture);
    }
    EXPECT_EQ(data().getCurrentUnLockSpinnerNum(), all);
    // All four other bands came up within the 60 seeds, so none of them went untested.
    EXPECT_EQ(pictures.size(), 4u);
}

// A box opened on the box screen, the way the screen adds it 1.8 s after the tap.
class Opening : public BoxesTest {
protected:
    // The layer draws and pays as soon as it is added to the running screen, so the seed and the
    // first snapshot must be in place before this call.
    OpenBoxLayer* addOpened() {
        screen()->addChild(OpenBoxLayer::create(), 10);
        return opened();
    }
};

TEST_F(Opening, FiveDrawnNumbersBecomeTheFivePrizesInSlotOrderAndTheBoxIsTaken) {
    // More boxes than the 40 openings below use up.
    openBoxScreen(60);
    const float h = H();
    // Where the bubbles come to rest, in slot order: left, right, top, lower left, lower right.
    const engine::Vec2 slots[] = {
        {134, h / 2}, {634, h / 2}, {384, h / 2 + 280}, {234, h / 2 - 250}, {534, h / 2 - 250}};
    for (int s = 1; s <= 40; ++s) {
        SCOPED_TRACE(s);
        seed(s);
        // Repeats the layer's draws in the layer's order: five numbers first, then the gold
        // amount. Swapping the two lines would predict different values.
        const std::vector<int> numbers = QuickC::getrandom(0, 99, 5);
        const int amount = QuickC::getrandom(10, 100, 1).front();
        ASSERT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), 5u);
        seed(s);
        const Held before = Held::now();
        const int boxes = data().getCurrentBoxNum();
        OpenBoxLayer* layer = addOpened();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->goldPrizeAmount, amount);
        EXPECT_EQ(data().getCurrentBoxNum(), boxes - 1);

        Held expected = before;
        std::vector<engine::Sprite*> bubbles = homescreen::spritesFrom(layer, "res/openBox/qipao.png");
        ASSERT_EQ(bubbles.size(), 5u);
        for (int j = 0; j < 5; ++j) {
            const Band& band = bandOf(numbers[j]);
            // Every gold bubble pays the same amount, so three of them at 40 make 120, and record
            // entry 0 holds that sum.
            expected.gold += band.gold ? amount : 0;
            expected.goldProps += band.goldProps;
            expected.speedProps += band.speedProps;
            expected.diamonds += band.diamonds;
            expected.unlocked += band.picture ? 0 : 1;
            ASSERT_NE(contentOf(bubbles[j]), nullptr);
            // Which spinner is won is not predicted here, so for that band it is enough that a
            // picture is there.
            if (band.picture) {
                EXPECT_EQ(contentOf(bubbles[j])->getFileName(), band.picture) << j;
            }
            // All five start in the centre and only later move out to their slots.
            EXPECT_EQ(bubbles[j]->getPosition(), engine::Vec2(384, h / 2));
        }
        const Held after = Held::now();
        EXPECT_EQ(after.gold, expected.gold);
        EXPECT_EQ(after.goldProps, expected.goldProps);
        EXPECT_EQ(after.speedProps, expected.speedProps);
        EXPECT_EQ(after.diamonds, expected.diamonds);
        EXPECT_EQ(after.unlocked, expected.unlocked);
        EXPECT_EQ(layer->prizeRecord[0], (after.gold - before.gold));

        ASSERT_EQ(childrenOf<engine::ParticleSystem>(layer).size(), 1u);
        EXPECT_EQ(childrenOf<engine::ParticleSystem>(layer).front()->getPosition(), engine::Vec2(384, h / 2));
        stage.seconds(0.25f);
        for (int j = 0; j < 5; ++j) {
            EXPECT_NEAR(bubbles[j]->getPosition().x, slots[j].x, 0.01) << j;
            // One action is still running on each bubble and may have moved it up or down by as
            // much as 5, so y gets a wider margin than x.
            EXPECT_NEAR(bubbles[j]->getPosition().y, slots[j].y, 5.01) << j;
            EXPECT_EQ(bubbles[j]->getNumberOfRunningActions(), 1u) << j;
        }
        // opened() returns the first box-opening layer it finds, so this one has to go before the
        // next round adds its own.
        layer->removeFromParent();
    }
}

// The gold held before the guide's box, the amount each of its three gold bubbles must show, and
// the gold held afterwards.
struct GuideCase {
    const char* name;
    std::int64_t gold;
    int amount;
    std::int64_t goldAfter;
};

class GuideOpening : public BoxesTest, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(GuideOpening, PaysAGoldPropASpeedPropAndGoldUpTo195WithoutReopen) {
    const GuideCase& c = GetParam();
    openBoxScreen(1, false);
    // Set after the box screen is open, because entering Home may start a new game and overwrite
    // the count.
    data().setAllSpinnerGold(static_cast<double>(c.gold));
    openOne();
    OpenBoxLayer* layer = opened();
    EXPECT_EQ(layer->goldPrizeAmount, c.amount);
    EXPECT_EQ(data().getAllSpinnerGold(), c.goldAfter);
    EXPECT_EQ(data().getCurrentGoldPropNum(), 1);
    EXPECT_EQ(data().getCurrentAutoSpeedPropNum(), 1);
    EXPECT_EQ(data().getCurrentDiamondNum(), 0);
    EXPECT_EQ(data().getCurrentBoxNum(), 0);
    // Three gold bubbles, one gold prop and one speed prop; the guide's box gives no diamond and
    // no spinner.
    EXPECT_EQ(layer->prizeRecord, (std::vector<int>{3 * c.amount, 1, 1, 0, 0}));
    const auto shown = bubbles();
    const char* const pictures[] = {"res/openBox/qian.png", "res/openBox/jiasu_03.png", "res/openBox/BI.png",
                                    "res/openBox/BI.png", "res/openBox/BI.png"};
    ASSERT_EQ(shown.size(), 5u);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(contentOf(shown[j])->getFileName(), pictures[j]) << j;
    ASSERT_NE(layer->reopenMenu, nullptr);
    // The menu is created all the same, only hidden, so code that uses the pointer need not expect
    // null here.
    EXPECT_FALSE(layer->reopenMenu->isVisible());
    // The guide's next step is called half a second after the screen entered.
    EXPECT_EQ(layer->getNumberOfRunningActions(), 1u);
    // openOne() waits 1.85 s and the layer comes at 1.8 s, so about 0.05 s have passed. This makes
    // 0.4 s, still short of the half second; the next 0.2 s pass it.
    stage.seconds(0.35f);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 1u);
    stage.seconds(0.2f);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0u);
}

// The amount is a third of what is missing to 195, rounded down and never negative. With 6 held,
// 189 / 3 = 63 reaches 195 exactly; with 100 held, 95 / 3 gives 31 and ends at 193. The last case
// would look like 10 if cut to 32 bits, and would then wrongly pay 61 a bubble.
INSTANTIATE_TEST_SUITE_P(Gold, GuideOpening,
                         ::testing::Values(GuideCase{"None", 0, 65, 195}, GuideCase{"AfterTheFirstSpins", 6, 63, 195},
                                           GuideCase{"Rounded", 100, 31, 193}, GuideCase{"PastTheTarget", 300, 0, 300},
                                           // Past the 32 bits: clamped, not wrapped to a small amount.
                                           GuideCase{"PastThirtyTwoBits", 4294967296 + 10, 0, 4294967296 + 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
