/*
 * Drives the achievements screen the way a player would and checks both what it shows and what it
 * stores. Each test first writes counters and unlock flags through DataHandle, then opens the
 * screen from Home, and reads the row texts, frames and claim buttons or taps a button. A claim
 * changes the stored numbers and the rows together, so the tests index achRows again after each
 * tap instead of keeping a row pointer. A row index equals its kind only while no earlier kind has
 * dropped out of the list. The parameterised suites cover the target of each kind, the first
 * purchase reward and counters close to the 32-bit limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "game/homescreen/HomeProbe.h"
#include "home/Home.h"
#include "screens/achievements/chengjiuLayer.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;
using homescreen::childrenOf;
using testing_support::GameStage;

DataHandle& data() { return *DataHandle::getInstance(); }

// The two frames seen while every kind still stands at its first number. The silver one,
// yinkuang_03.png, shows up in the test that claims the boxes row.
constexpr const char* kBronze = "res/achievement/tongkuang_03.png";
constexpr const char* kGold = "res/achievement/jinkuang_03.png";

// Unlocks slots 0 to count - 1, so a count of 0 writes nothing. It never locks a slot again, which
// is why tests can only raise this progress.
void unlockSlots(int count) {
    for (int i = 0; i < count; ++i) data().setCardslotInfoToPlist(i, "isSlotUnLocked", true);
}

// Both ends are included and n is an offset from id 10001: 0 to 4 unlocks 10001 to 10005. Like
// unlockSlots it only adds, so a second call with a wider range keeps what the first one unlocked.
void unlockSpinners(int first, int last) {
    for (int n = first; n <= last; ++n)
        data().setSpinnerInfoToPlist(std::to_string(10001 + n), "SpinnerIsUnLocked", true);
}

/// The Home screen past the guide, with the achievements screen opened on it by `open`.
class AchievementsScreen : public ::testing::Test {
protected:
    // The guide flag is stored before Home starts, because Home is to come up already past the
    // guide.
    void SetUp() override {
        data().setIsGuideFinish(true);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        stage.frames(1);
    }

    // Yields null when Home's current layer is something other than the achievements screen, so
    // every caller asserts on the result before using it.
    chengjiuLayer* open() {
        home->jumpToFunctionInterface(3);
        stage.frames(1);
        return dynamic_cast<chengjiuLayer*>(home->currentFunctionLayer);
    }

    // The first menu among the row's direct children, or null. It is returned whether or not it is
    // visible, so a test has to ask isVisible() itself.
    static engine::Menu* claimButton(engine::Node* row) {
        const auto menus = childrenOf<engine::Menu>(row);
        return menus.empty() ? nullptr : menus.front();
    }
    // A row without a label gives an empty string, so a text comparison fails instead of crashing.
    static std::string text(engine::Node* row) {
        const auto labels = childrenOf<engine::Label>(row);
        return labels.empty() ? "" : labels.front()->getString();
    }
    // The point is given in the row's own coordinates and converted to world space for the tap, so
    // it stays on the button wherever the row has been laid out or scrolled to. ClaimButton checks
    // that the button really sits at (666, 55).
    void tapClaim(engine::Node* row) { stage.tap(row->convertToWorldSpace(Vec2(666, 55))); }
    [[nodiscard]] float innerHeight(const chengjiuLayer* screen) const {
        return screen->achScrollView->getInnerContainerSize().height;
    }
    // The list's view is 92 units shorter than the visible screen. Whether the rows fill more than
    // this height decides how the container is sized.
    [[nodiscard]] float viewHeight() const { return home->visibleSize.height - 92; }

    GameStage stage;
    // Null until SetUp has started the Home screen.
    Home* home = nullptr;
};

TEST_F(AchievementsScreen, AtTheFirstNumbersAllNineKindsShowInKindOrderWithTheirTierFrames) {
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->achRows.size(), 9u);
    // Kinds 2, 5 and 8 already start on the gold frame, the other six on bronze.
    const char* frames[9] = {kBronze, kBronze, kGold, kBronze, kBronze, kGold, kBronze, kBronze, kGold};
    // Nine rows of 170 make 1530. Row centres count down from the top: row 0 at 1530 - 85 = 1445,
    // row 8 at 1445 - 1360 = 85.
    const float inner = 9 * 170;
    // The layout numbers below hold only for a list taller than its view; a shorter one takes the
    // view's height instead.
    ASSERT_GT(inner, viewHeight());
    EXPECT_FLOAT_EQ(innerHeight(screen), inner);
    for (std::size_t i = 0; i < 9; ++i) {
        auto* frame = dynamic_cast<engine::Sprite*>(screen->achRows[i]);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getFileName(), frames[i]) << i;
        EXPECT_EQ(frame->getPosition(), Vec2(384, inner - 85 - 170 * static_cast<float>(i))) << i;
        EXPECT_EQ(frame->getParent(), screen->achContainer);
    }
    EXPECT_EQ(text(screen->achRows[0]), "Unlocked 0/1 Card slot");
    EXPECT_EQ(text(screen->achRows[2]), "Unlock a series of gyro");
    // A target of 10000 is written as 10.00k, with two decimals and a unit letter.
    EXPECT_EQ(text(screen->achRows[3]), "Get 0/10.00k coins");
    EXPECT_EQ(text(screen->achRows[8]), "Buy 500 diamonds at once");
    // The list starts at its top.
    EXPECT_FLOAT_EQ(screen->achScrollView->getContentOffset().y, viewHeight() - inner);
}

TEST_F(AchievementsScreen, RowsShowProgressInBothLanguagesWithTheirFontsAndColours) {
    unlockSlots(3);
    // Number 1 is the second achievement of kind 0, whose target is 3 slots; hence "3/3" below
    // rather than the "0/1" of a new game.
    data().setAchIndexNumToPlist(0, 1);
    // Expected as 1.23m: millions get their own unit and two decimals.
    data().setHistoryAllGoldNum(1234567);
    // The fraction is dropped, not rounded: 512.9 circles read as 512, not 513.
    data().setAllCircleNum(512.9);
    data().setHistoryAllDiamondNum(7);
    // More than the target of 10, to show that progress is not capped: the row reads 12/10.
    data().setHistoryAllBoxNum(12);
    struct Case {
        int language;
        std::vector<std::string> texts;  // kinds 0, 3, 4, 6, 7
        const char* font;
        float size;
    };
    const Case cases[] = {
        {1,
         {"Unlocked 3/3 Card slot", "Get 1.23m/10.00k coins", "Get 7/20 diamonds", "Rotate 512/500 circles",
          "Get 12/10 Boxes"},
         "fonts/MyriadPro Regular.otf",
         35},
        {0, {"解锁3/3个卡槽", "获得1.23m/10.00k个金币", "获得7/20个钻石", "旋转512/500圈", "获得12/10个箱子"},
         "fonts/NotoSansHans-Regular.otf",
         40},
    };
    for (const Case& c : cases) {
        // Set before open(), because the rows take their texts and fonts when the screen is built.
        stage.setLanguage(c.language);
        chengjiuLayer* screen = open();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->achRows.size(), 9u);
        const std::size_t rows[] = {0, 3, 4, 6, 7};
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(text(screen->achRows[rows[i]]), c.texts[i]) << c.language;
        const auto* label = childrenOf<engine::Label>(screen->achRows[0]).front();
        EXPECT_EQ(label->getFontFile(), c.font);
        EXPECT_FLOAT_EQ(label->getFontSize(), c.size);
        EXPECT_EQ(label->getPosition(), Vec2(287, 85));
        // Number 1 is the silver tier of its kind; number 0 of the gold kind is bronze.
        EXPECT_EQ(label->getTextColor(), (engine::Color4B{220, 220, 220, 255}));
        EXPECT_EQ(childrenOf<engine::Label>(screen->achRows[3]).front()->getTextColor(),
                  (engine::Color4B{246, 179, 127, 255}));
        // Moving to function 0 leaves the screen, so the next round opens it afresh instead of
        // reading rows made in the previous language.
        home->jumpToFunctionInterface(0);
        stage.frames(1);
    }
}

// One kind and the way to bring it just below or exactly to its first target.
struct ThresholdCase {
    const char* name;
    // Usable as the kind number too, since all nine rows are present in these cases.
    std::size_t row;
    // Called with false and then with true on the same stage. It may rely on that order and need
    // not be able to undo progress.
    std::function<void(bool reached)> progress;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const ThresholdCase& c, std::ostream* out) { *out << c.name; }

class ClaimButton : public AchievementsScreen, public ::testing::WithParamInterface<ThresholdCase> {};

// The button appears exactly when the progress reaches the target, not a step before.
TEST_P(ClaimButton, IsHiddenBelowTheTargetAndShownFromIt) {
    // False has to come first: unlocked slots and spinners cannot be locked again by the helpers,
    // so progress can only go up between the two rounds.
    for (bool reached : {false, true}) {
        GetParam().progress(reached);
        chengjiuLayer* screen = open();
        ASSERT_NE(screen, nullptr);
        engine::Menu* button = claimButton(screen->achRows[GetParam().row]);
        // The button exists in both rounds; below the target it is merely hidden.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isVisible(), reached) << reached;
        EXPECT_EQ(button->getChildren().front()->getPosition(), Vec2(666, 55));
        // Leaves the screen so that the next open() builds rows from the new progress.
        home->jumpToFunctionInterface(0);
        stage.frames(1);
    }
}

// Each case straddles its target by the smallest useful step. A new game already counts one
// spinner, so ids 10002 to 10004 make 4 of 5 and 10005 makes 5. The series case unlocks 10011 to
// 10014 and then 10015, the fifth of its series. With 9999.9 coins or 499.99 turns the button must
// stay hidden, so the comparison may not round the progress up.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClaimButton,
    ::testing::Values(
        ThresholdCase{"CardSlots", 0, [](bool r) { unlockSlots(r ? 1 : 0); }},
        ThresholdCase{"Spinners", 1, [](bool r) { unlockSpinners(1, r ? 4 : 3); }},
        ThresholdCase{"Series", 2, [](bool r) { unlockSpinners(10, r ? 14 : 13); }},
        ThresholdCase{"Gold", 3, [](bool r) { data().setHistoryAllGoldNum(r ? 10000 : 9999.9); }},
        ThresholdCase{"Diamonds", 4, [](bool r) { data().setHistoryAllDiamondNum(r ? 20 : 19); }},
        ThresholdCase{"FirstPurchase", 5, [](bool r) { data().setIsFirstBuy(r); }},
        ThresholdCase{"Turns", 6, [](bool r) { data().setAllCircleNum(r ? 500 : 499.99); }},
        ThresholdCase{"Boxes", 7, [](bool r) { data().setHistoryAllBoxNum(r ? 10 : 9); }},
        ThresholdCase{"FiveHundredDiamonds", 8, [](bool r) { data().setIsOnceBuyFiveHDiamond(r); }}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST_F(AchievementsScreen, ClaimingTheLastCardSlotAchievementPaysRemovesTheRowAndShrinksTheList) {
    // Kind 0 owns the numbers 0 to 2, so 2 is its last achievement, and five unlocked slots are
    // enough to claim it.
    data().setAchIndexNumToPlist(0, 2);
    unlockSlots(5);
    data().setCurrentDiamondNum(3);
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->achRows.size(), 9u);
    // Eight rows make 1360, which must still exceed the view; otherwise the container would keep
    // the view's height and the shrink could not be measured.
    ASSERT_GT(8 * 170, viewHeight());
    ASSERT_TRUE(claimButton(screen->achRows[0])->isVisible());
    tapClaim(screen->achRows[0]);
    stage.frames(1);

    EXPECT_EQ(data().getCurrentDiamondNum(), 3 + 20);
    // The number moves one past the kind's last achievement. That end value, 3, is what marks the
    // kind as finished and drops its row.
    EXPECT_EQ(data().getAchIndexNumVecFromPlist().front(), 3);
    ASSERT_EQ(screen->achRows.size(), 8u);
    EXPECT_FLOAT_EQ(innerHeight(screen), 8 * 170);
    // Row 0 is now kind 1: from here on, row indexes and kind numbers differ by one.
    EXPECT_EQ(text(screen->achRows[0]), "Unlocked 1/5 Gyro");
    // Counts the children of the container itself, to show that the old row nodes were removed and
    // not left behind the new ones.
    EXPECT_EQ(screen->achContainer->getChildrenCount(), 8u);
}

TEST_F(AchievementsScreen, AClaimPaysItsKindsRewardAndShowsTheKindsNextAchievement) {
    data().setCurrentBoxNum(4);
    data().setHistoryAllBoxNum(10);
    // Ids 10001 to 10005 form a complete series, which makes the kind 2 row claimable.
    unlockSpinners(0, 4);
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);

    // This row is claimed first because its kind goes on and keeps its place. Claiming row 2 first
    // would remove it and move the boxes row to index 6.
    tapClaim(screen->achRows[7]);  // 10 boxes gained: 5 diamonds
    EXPECT_EQ(data().getCurrentDiamondNum(), 5);
    // The boxes gained so far still count towards the next target. With 10 of 50 the new button is
    // hidden again.
    EXPECT_EQ(text(screen->achRows[7]), "Get 10/50 Boxes");
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(screen->achRows[7])->getFileName(), "res/achievement/yinkuang_03.png");
    EXPECT_FALSE(claimButton(screen->achRows[7])->isVisible());

    tapClaim(screen->achRows[2]);  // a full series: one box, and the series row is gone
    EXPECT_EQ(data().getCurrentBoxNum(), 5);
    // Unchanged since the first claim: this kind pays in boxes only.
    EXPECT_EQ(data().getCurrentDiamondNum(), 5);
    ASSERT_EQ(screen->achRows.size(), 8u);
    // The coins row has moved up from index 3 into the gap.
    EXPECT_EQ(text(screen->achRows[2]), "Get 0/10.00k coins");
    const std::vector<int> progress = data().getAchIndexNumVecFromPlist();
    // Each kind has its own run of numbers, and a claim moves only that kind. Kind 2 went from 6
    // to 7, its end, and kind 7 from 17 to 18. The 7 at index 3 is not a repeat of the same state:
    // it is the first number of kind 3.
    EXPECT_EQ(progress, (std::vector<int>{0, 3, 7, 7, 10, 13, 14, 18, 20}));
}

TEST_F(AchievementsScreen, AClaimKeepsTheListWhereItWasScrolled) {
    data().setHistoryAllBoxNum(10);
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // 100 percent is the bottom of the list, where the content offset is 0; at the top it is the
    // view's height minus the container's height, a negative number. Row 7 is the last but one, so
    // it is in view there.
    screen->achScrollView->scrollToPercentVertical(100, 0, false);
    ASSERT_FLOAT_EQ(screen->achScrollView->getContentOffset().y, 0);
    tapClaim(screen->achRows[7]);
    // The claim logs the scroll position it works with. The same percentage must still be in force
    // once the row has changed.
    EXPECT_TRUE(stage.logged("currentScrollViewPercent:100.000000"));
    EXPECT_DOUBLE_EQ(screen->currentScrollViewPercent, 100.0);
    EXPECT_FLOAT_EQ(screen->achScrollView->getContentOffset().y, 0);
}

// The two outcomes of the first purchase reward; `boxes` is the total paid in that outcome.
struct FirstPurchaseCase {
    const char* name;
    bool allOwned;
    int boxes;
};

void PrintTo(const FirstPurchaseCase& c, std::ostream* out) { *out << c.name; }

class FirstPurchaseClaim : public AchievementsScreen, public ::testing::WithParamInterface<FirstPurchaseCase> {};

TEST_P(FirstPurchaseClaim, PaysTenBoxesAndASpinnerOrTwentyBoxesWhenEverySpinnerIsOwned) {
    // Offsets run from 0 to models - 1, so stopping at models - 2 leaves exactly one spinner
    // locked for the claim to give away.
    const int models = static_cast<int>(data().getSpinnerAllInfoFromPlist().size());
    unlockSpinners(0, GetParam().allOwned ? models - 1 : models - 2);
    data().setIsFirstBuy(true);
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    tapClaim(screen->achRows[5]);
    EXPECT_EQ(data().getCurrentBoxNum(), GetParam().boxes);
    // Boxes from a reward also count in the all-time total, which the boxes kind measures its
    // progress by.
    EXPECT_EQ(data().getHistoryAllBoxNum(), GetParam().boxes);
    // The same in both cases: either the claim unlocks the last spinner, or nothing was left to
    // unlock and ten more boxes are paid in its place.
    EXPECT_EQ(data().getCurrentUnLockSpinnerNum(), models);
    // Kind 5 has the single number 13, so one claim ends it and its row goes.
    EXPECT_EQ(data().getAchIndexNumVecFromPlist()[5], 14);
    EXPECT_EQ(screen->achRows.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Owned, FirstPurchaseClaim,
                         ::testing::Values(FirstPurchaseCase{"OneSpinnerLeft", false, 10},
                                           FirstPurchaseCase{"EverySpinner", true, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AchievementsScreen, RewardAmountsAreDrawnDigitByDigitCentredOnTheirX) {
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        int amount;
        std::vector<int> digits;
        float firstX;
    };
    // Digits are 22 wide and the first one starts half the total width left of x. For 1250 that is
    // 4 * 22 / 2 = 44, giving 456, 478, 500 and 522. An amount of 0 still draws one digit.
    const Case cases[] = {{1250, {1, 2, 5, 0}, 500 - 44}, {0, {0}, 500 - 11}, {7, {7}, 500 - 11}};
    for (const Case& c : cases) {
        // A new parent for each amount, so that only this call's sprites are counted.
        auto* parent = engine::Node::create();
        screen->addChild(parent);
        screen->changeRewardNumUI(c.amount, parent, 500, 105);
        const auto sprites = childrenOf<engine::Sprite>(parent);
        ASSERT_EQ(sprites.size(), c.digits.size()) << c.amount;
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            EXPECT_EQ(sprites[i]->getPosition(), Vec2(c.firstX + 22 * static_cast<float>(i), 105)) << c.amount;
            // The digits share one strip with a 22 by 40 cell for each, so digit 5 is cut out at x
            // = 110.
            EXPECT_EQ(sprites[i]->getTextureRect(),
                      engine::Rect(22 * static_cast<float>(c.digits[i]), 0, 22, 40))
                << c.amount;
            EXPECT_EQ(sprites[i]->getLocalZOrder(), 10);
        }
    }
    // The kind-5 row shows the one spinner and the ten boxes.
    const auto digits = childrenOf<engine::Sprite>(screen->achRows[5]);
    std::vector<float> xs;
    // Digit sprites are cut from a texture and carry no file name, which tells them apart from the
    // row's pictures.
    for (const engine::Sprite* s : digits)
        if (s->getFileName().empty()) xs.push_back(s->getPositionX());
    // The single digit of 1 starts at 591 - 11 = 580; the two digits of 10 start at 671 - 22 = 649
    // and 671.
    EXPECT_EQ(xs, (std::vector<float>{591 - 11, 671 - 22, 671}));
}

// A damaged table must not turn a claim into a loss.
TEST_F(AchievementsScreen, ANegativeRewardIsPaidAndDrawnAsNothing) {
    // Achievement 10 is the first number of kind 4, the one row 4 offers in a new game. The value
    // is damaged before the screen opens, so both the drawing and the claim meet it.
    data().setAchInfoToPlist(10, "receiveDiamondNum", engine::Value(-5));
    data().setCurrentDiamondNum(20);
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    std::vector<float> cells;
    for (const engine::Sprite* s : childrenOf<engine::Sprite>(screen->achRows[4]))
        if (s->getFileName().empty()) cells.push_back(s->getTextureRect().origin.x);
    // A single cell at x = 0 is the digit 0: neither a minus sign nor the 5 is drawn.
    EXPECT_EQ(cells, std::vector<float>{0});
    tapClaim(screen->achRows[4]);
    // Still 20; adding the stored reward would have left 15.
    EXPECT_EQ(data().getCurrentDiamondNum(), 20);
    EXPECT_TRUE(stage.logged("chengjiuLayer: reward -5 of achievement 10 below 0, paid as 0"));
    // The claim counts although it paid nothing, so the kind moves on to 11 instead of offering
    // the damaged entry again.
    EXPECT_EQ(data().getAchIndexNumVecFromPlist()[4], 11);
}

// With fewer rows than the view holds, the container keeps the view's height and the rows hang
// from its top.
TEST_F(AchievementsScreen, FinishedKindsAndDamagedNumbersShowNoRowAndShortListsHangFromTheTop) {
    // Kinds 0 to 5 finished, kind 6 pointing outside its range.
    const int ends[] = {3, 6, 7, 10, 13, 14};
    // Each value is one past the kind's last number, and so equals the first number of the next
    // kind. A finished kind must therefore be judged by its own range, not by whether the number
    // names some achievement.
    for (int k = 0; k < 6; ++k) data().setAchIndexNumToPlist(k, ends[k]);
    // Kind 6 starts at 14, so 2 is a valid achievement number, but one that belongs to kind 0.
    data().setAchIndexNumToPlist(6, 2);
    data().setHistoryAllBoxNum(10);
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // Only kinds 7 and 8 are left, so row 0 is the boxes row.
    ASSERT_EQ(screen->achRows.size(), 2u);
    EXPECT_EQ(text(screen->achRows[0]), "Get 10/10 Boxes");
    EXPECT_EQ(screen->achScrollView->getViewSize(), engine::Size(768, viewHeight()));
    // Two rows need only 340 units, so the container is stretched to the view and the offset has
    // nothing to move over.
    EXPECT_FLOAT_EQ(innerHeight(screen), viewHeight());
    EXPECT_FLOAT_EQ(screen->achScrollView->getContentOffset().y, 0);
    EXPECT_FLOAT_EQ(screen->achRows[0]->getPositionY(), viewHeight() - 85);
    EXPECT_FLOAT_EQ(screen->achRows[1]->getPositionY(), viewHeight() - 85 - 170);

    // A list too short to scroll stays at its top after a claim.
    tapClaim(screen->achRows[0]);
    // With nothing to scroll, the percentage stands at 100 although the first row is still placed
    // from the top.
    EXPECT_DOUBLE_EQ(screen->currentScrollViewPercent, 100.0);
    ASSERT_EQ(screen->achRows.size(), 2u);
    EXPECT_EQ(text(screen->achRows[0]), "Get 10/50 Boxes");
    EXPECT_FLOAT_EQ(screen->achRows[0]->getPositionY(), viewHeight() - 85);
}

// Counts instead of merely finding, so a test can demand that a message came exactly once. The
// rfind call looks at position 0 only, which makes it a prefix test.
std::size_t linesStartingWith(const GameStage& stage, const std::string& start) {
    return static_cast<std::size_t>(std::count_if(stage.logLines().begin(), stage.logLines().end(),
                                                  [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

// A kind whose entry lost its ach_index would read as achievement 0 and, never moved on, pay
// on every tap: it offers nothing instead, and says so once.
TEST_F(AchievementsScreen, AKindWithoutAStoredIndexShowsNoRowAndPaysNothing) {
    engine::FileUtils& files = engine::Director::getInstance()->getFileUtils();
    engine::ValueMap kinds = files.getValueMapFromFile("res/plist/Achievement_Num.plist");
    // The kind's entry stays but is empty, so the lookup finds kind 0 and misses only its
    // ach_index.
    kinds["0"] = engine::Value(engine::ValueMap{});
    ASSERT_TRUE(files.writeValueMapToFile(kinds, (stage.writableDir() / "Achievement_Num.plist").string()));
    // Enough slots for kind 0 to be claimable if the missing index were read as 0; without them
    // the test would pass for the wrong reason.
    unlockSlots(5);
    data().setCurrentDiamondNum(3);
    // Cleared before opening, so that the count of 1 below covers the opening alone.
    stage.clearLog();
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->achRows.size(), 8u);
    EXPECT_EQ(text(screen->achRows[0]), "Unlocked 1/5 Gyro");
    EXPECT_EQ(linesStartingWith(stage, "DataHandle: kind 0 of Achievement_Num.plist has no ach_index"), 1u);

    // A claim for it all the same (a button built before the entry was lost).
    std::vector<int> asBuilt = data().getAchIndexNumVecFromPlist();
    // Rebuilds the list of numbers an older button would have carried, with kind 0 still at
    // achievement 0.
    asBuilt[0] = 0;
    // Called directly because no row is left to tap. The list passed in says the claim is fine, so
    // the refusal has to come from the stored state. The second call shows that it is refused each
    // time.
    screen->claim(0, 0, asBuilt);
    screen->claim(0, 0, asBuilt);
    EXPECT_EQ(data().getCurrentDiamondNum(), 3);
    EXPECT_EQ(linesStartingWith(stage, "chengjiuLayer: kind 0 does not offer achievement 0 now; nothing paid"), 2u);
}

// A row whose reward no longer fits its counter: `fill` brings the counter to the edge and `held`
// reads it back.
struct FullPurseCase {
    const char* name;
    std::size_t row;
    std::function<void()> fill;
    std::function<int()> held;
};

void PrintTo(const FullPurseCase& c, std::ostream* out) { *out << c.name; }

class FullPurse : public AchievementsScreen, public ::testing::WithParamInterface<FullPurseCase> {};

// A reward that would pass the 32-bit limit is refused, and the achievement stays where it was.
TEST_P(FullPurse, RefusesTheWholeClaim) {
    const FullPurseCase& c = GetParam();
    // Ten boxes and a full series make both rows claimable, so whichever row the case taps, it is
    // refused for the counter and not for missing progress.
    data().setHistoryAllBoxNum(10);
    unlockSpinners(0, 4);
    c.fill();
    const int before = c.held();
    chengjiuLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->achRows.size(), 9u);
    const std::vector<int> progress = data().getAchIndexNumVecFromPlist();
    stage.clearLog();
    tapClaim(screen->achRows[c.row]);
    EXPECT_EQ(c.held(), before);
    // The progress must not move, or the player would lose the reward; the row stays and can be
    // claimed once there is room.
    EXPECT_EQ(data().getAchIndexNumVecFromPlist(), progress);
    EXPECT_EQ(screen->achRows.size(), 9u);
    EXPECT_EQ(linesStartingWith(stage, "chengjiuLayer: the reward of achievement "), 1u);
}

// The diamonds case holds INT_MAX - 4 and is owed 5, one too many. The box reward is 1, so its
// counter has to be completely full.
INSTANTIATE_TEST_SUITE_P(
    Rewards, FullPurse,
    ::testing::Values(FullPurseCase{"Diamonds", 7, [] { data().setCurrentDiamondNum(INT_MAX - 4); },
                                    [] { return data().getCurrentDiamondNum(); }},
                      FullPurseCase{"Box", 2, [] { data().setCurrentBoxNum(INT_MAX); },
                                    [] { return data().getCurrentBoxNum(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
