/*
 * Opens the shop on a staged Home screen, buys by tapping, and compares the drawn diamond counter,
 * the dialogs and the pages with the stored counts. The usual path is open() with a number of
 * diamonds, a tap on a tab, a tap on a card and then yes in the dialog. Diamond packs and box-page
 * offers lie on the same grid, so the open tab decides what button() hits. Stored counts are the
 * state that all steps share, and each has to be in place before the step that reads it. Two
 * parameterised suites run one scenario over several offers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Sprite.h"
#include "game/homescreen/HomeProbe.h"
#include "home/Home.h"
#include "screens/achievements/chengjiuLayer.h"
#include "screens/shop/shangchengLayer.h"
#include "support/GameStage.h"
#include "support/StoreLocker.h"
#include "ui/PopupLayer.h"

namespace {

using engine::Vec2;
using homescreen::childrenOf;
using homescreen::spritesFrom;
using testing_support::GameStage;

DataHandle& data() { return *DataHandle::getInstance(); }

// Depth first, the node itself before its children, so the first label in tree order wins; null
// when there is none. The node passed in must not be null, since its children are read.
const engine::Label* findLabel(const engine::Node* node) {
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) return label;
    for (const engine::Node* child : node->getChildren())
        if (const engine::Label* found = findLabel(child)) return found;
    return nullptr;
}

/// The Home screen past the guide with the shop opened on it.
class Shop : public ::testing::Test {
protected:
    void SetUp() override {
        data().setIsGuideFinish(true);
        home = stage.startHome();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests can use
        // home without checking it.
        ASSERT_NE(home, nullptr);
        stage.frames(1);
        h = home->visibleSize.height;
    }

    // Stores the diamonds before the jump, because the shop draws its counter from the stored
    // number. The result is null when the current layer is not a shop, so callers assert it first.
    shangchengLayer* open(int diamonds) {
        data().setCurrentDiamondNum(diamonds);
        home->jumpToFunctionInterface(4);
        stage.frames(1);
        return dynamic_cast<shangchengLayer*>(home->currentFunctionLayer);
    }

    // Index 0 to 3, left to right and then down. Index 3 is odd and not below 2, so it gives (576,
    // h / 2 - 300), which is y = 383 at a height of 1366.
    [[nodiscard]] Vec2 button(int index) const {
        return {index % 2 == 0 ? 192.0f : 576.0f, index < 2 ? h / 2 + 40 : h / 2 - 300};
    }
    // The two tabs lie 182 to either side of the centre line: 384 + 182 = 566 and 384 - 182 = 202.
    void tapBoxTab() { stage.tap(Vec2(566, h - 250)); }
    void tapDiamondTab() { stage.tap(Vec2(202, h - 250)); }
    // Yes is 142 left of the centre line; no is as far to the right, at x = 526.
    void tapYes() { stage.tap(Vec2(242, h / 2 - 100)); }

    static std::vector<PopupLayer*> dialogs(shangchengLayer* shop) { return childrenOf<PopupLayer>(shop); }
    // Reads the first label of the first dialog found, so a dialog still open from an earlier step
    // would hide the text of the next one.
    static std::string dialogText(shangchengLayer* shop) {
        const auto open = dialogs(shop);
        const engine::Label* label = open.empty() ? nullptr : findLabel(open.front());
        return label ? label->getString() : "";
    }

    // The counter as drawn: digit values from the cells, and the first digit's x.
    static std::string counter(const shangchengLayer* shop) {
        std::string digits;
        // Digits are cells 22 wide in one texture, so the cell's left edge gives the value: 154 /
        // 22 = 7.
        for (const engine::Sprite* s : shop->diamondDigitSprites)
            digits += static_cast<char>('0' + static_cast<int>(s->getTextureRect().origin.x / 22));
        return digits;
    }

    GameStage stage;
    Home* home = nullptr;
    float h = 0;
};

TEST_F(Shop, OpensWithTheDiamondCounterAndTheDiamondPage) {
    shangchengLayer* shop = open(1234);
    ASSERT_NE(shop, nullptr);
    const auto background = spritesFrom(shop, "res/mall/zuanshishu_03.png");
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background.front()->getPosition(), Vec2(668, h - 150));
    EXPECT_EQ(counter(shop), "1234");
    ASSERT_EQ(shop->diamondDigitSprites.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The x values are 654, 676, 698 and 720. Their middle is 687, which is where a single
        // digit stands in a later test, so the row is centred there.
        EXPECT_EQ(shop->diamondDigitSprites[i]->getPosition(), Vec2(654 + 22 * static_cast<float>(i), h - 150));
        EXPECT_EQ(shop->diamondDigitSprites[i]->getLocalZOrder(), 2);
    }

    ASSERT_NE(shop->diamondPage, nullptr);
    // One page exists at a time, and the pointer of the other is null.
    EXPECT_EQ(shop->boxPage, nullptr);
    EXPECT_EQ(shop->diamondPage->getLocalZOrder(), 3);
    EXPECT_EQ(spritesFrom(shop->diamondPage, "res/mall/zuanshi01_02.png").front()->getPosition(), Vec2(202, h - 250));
    const char* packs[] = {"res/mall/zuanshi10.png", "res/mall/zuanshi50.png", "res/mall/zuanshi100.png",
                           "res/mall/zuanshi500.png"};
    const auto menus = childrenOf<engine::Menu>(shop->diamondPage);
    ASSERT_EQ(menus.size(), 5u);  // the other page's tab and the four packs
    for (int i = 0; i < 4; ++i) {
        // Index 0 is the tab's menu, so pack i is found at i + 1.
        const engine::Menu* menu = menus[static_cast<std::size_t>(i) + 1];
        auto* item = dynamic_cast<engine::MenuItemImage*>(menu->getChildren().front());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getPosition(), button(i));
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(item->getNormalImage())->getFileName(), packs[i]);
    }
}

TEST_F(Shop, ACountAbove9999IsDrawnAs9999AndKeptInFull) {
    shangchengLayer* shop = open(12345);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(counter(shop), "9999");
    EXPECT_EQ(data().getCurrentDiamondNum(), 12345);
}

TEST_F(Shop, TenDiamondsBuyTenSpeedPropsAndLeaveASingleZeroAt687) {
    // Starting at 2 tells adding from overwriting: 2 + 10 = 12.
    data().setCurrentAutoSpeedPropNum(2);
    shangchengLayer* shop = open(10);
    ASSERT_NE(shop, nullptr);
    // Read after open() has stored its diamonds, so just the purchase lies between the two
    // readings. Spending must leave the lifetime total alone.
    const std::int64_t history = data().getHistoryAllDiamondNum();
    tapBoxTab();
    ASSERT_NE(shop->boxPage, nullptr);
    stage.tap(button(1));
    ASSERT_EQ(dialogs(shop).size(), 1u);
    EXPECT_EQ(dialogs(shop).front()->getLocalZOrder(), 30);
    EXPECT_EQ(dialogText(shop), "Whether to spend 10 diamonds\n to buy 10 props 'double speed'?");
    tapYes();
    stage.frames(1);
    EXPECT_TRUE(dialogs(shop).empty());
    EXPECT_EQ(data().getCurrentAutoSpeedPropNum(), 12);
    EXPECT_EQ(data().getCurrentDiamondNum(), 0);
    EXPECT_EQ(data().getHistoryAllDiamondNum(), history);
    ASSERT_EQ(shop->diamondDigitSprites.size(), 1u);
    EXPECT_EQ(counter(shop), "0");
    EXPECT_EQ(shop->diamondDigitSprites.front()->getPosition(), Vec2(687, h - 150));
}

// One offer of the box page by its card index, and whether 49 diamonds are enough to bring up its
// question.
struct OfferCase {
    const char* name;
    int offer;
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
// bytes.
void PrintTo(const OfferCase& c, std::ostream* out) { *out << c.name; }

// Adds GetParam() to the existing fixture, so SetUp() and the tap helpers serve the parameterised
// tests too.
class FortyNineDiamonds : public Shop, public ::testing::WithParamInterface<OfferCase> {};

// Nothing is bought until yes, and the 30 boxes need 50 diamonds: that tap does nothing at all.
TEST_P(FortyNineDiamonds, OpenEveryOfferButTheThirtyBoxes) {
    shangchengLayer* shop = open(49);
    ASSERT_NE(shop, nullptr);
    tapBoxTab();
    stage.tap(button(GetParam().offer));
    // 49 is one diamond short of the 50 that the thirty boxes cost, the closest a refusal can come
    // to the price.
    EXPECT_EQ(dialogs(shop).size(), GetParam().opens ? 1u : 0u);
    EXPECT_EQ(data().getCurrentDiamondNum(), 49);
    EXPECT_EQ(data().getCurrentBoxNum(), 0);
    EXPECT_EQ(data().getCurrentGoldPropNum(), 0);
}

// The returned strings become part of the test names, so they must be unique in the suite and hold
// just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Offers, FortyNineDiamonds,
                         ::testing::Values(OfferCase{"GoldProps", 0, true}, OfferCase{"SpeedProps", 1, true},
                                           OfferCase{"FiveBoxes", 2, true}, OfferCase{"ThirtyBoxes", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Shop, TappingTheOtherTabTwiceGivesAFreshFirstPage) {
    shangchengLayer* shop = open(0);
    ASSERT_NE(shop, nullptr);
    // Keeps the removed page alive. That allows getParent() below, and it also stops the new page
    // from getting the same address, which would spoil the later pointer comparison.
    engine::RefPtr<engine::Layer> first(shop->diamondPage);
    tapBoxTab();
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(shop->diamondPage, nullptr);
    ASSERT_NE(shop->boxPage, nullptr);
    EXPECT_EQ(spritesFrom(shop->boxPage, "res/mall/liwu01_03.png").front()->getPosition(), Vec2(566, h - 250));
    engine::RefPtr<engine::Layer> second(shop->boxPage);

    tapDiamondTab();
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(shop->boxPage, nullptr);
    ASSERT_NE(shop->diamondPage, nullptr);
    EXPECT_NE(shop->diamondPage, first.get());
    // An old page left on the shop would make this more than one.
    EXPECT_EQ(childrenOf<engine::Layer>(shop).size(), 1u);
    EXPECT_EQ(childrenOf<engine::Menu>(shop->diamondPage).size(), 5u);
}

TEST_F(Shop, ConfirmingADiamondPackStartsRequestBuyAndPaysNothing) {
    shangchengLayer* shop = open(7);
    ASSERT_NE(shop, nullptr);
    stage.tap(button(3));
    EXPECT_EQ(dialogText(shop), "Whether to buy 500 diamonds？");
    tapYes();
    stage.frames(1);
    // Shows that yes reached the request with the index of the tapped card; the checks below show
    // that it changed neither the count nor the purchase flags.
    EXPECT_TRUE(stage.logged("requestBuy: pack 3; no payment service, nothing bought"));
    EXPECT_EQ(data().getCurrentDiamondNum(), 7);
    EXPECT_FALSE(data().getIsFirstBuy());
    EXPECT_FALSE(data().getIsOnceBuyFiveHDiamond());
    EXPECT_EQ(counter(shop), "7");
}

TEST_F(Shop, DialogsSpeakChineseForLanguageZero) {
    stage.setLanguage(0);
    shangchengLayer* shop = open(60);
    ASSERT_NE(shop, nullptr);
    stage.tap(button(0));
    EXPECT_EQ(dialogText(shop), "是否购买10钻石？");
    // The first question has to go before the next is read, since dialogText() takes the first
    // dialog it finds.
    stage.tap(Vec2(526, h / 2 - 100));  // no
    tapBoxTab();
    stage.tap(button(3));
    EXPECT_EQ(dialogText(shop), "是否花费50钻石购买30箱子？");
}

// The diamonds are read again on yes: goods are never handed out for diamonds no longer there.
TEST_F(Shop, YesBuysNothingWhenTheDiamondsFellBelowThePriceMeanwhile) {
    shangchengLayer* shop = open(10);
    ASSERT_NE(shop, nullptr);
    tapBoxTab();
    stage.tap(button(0));
    // The question was opened with 10 diamonds in store. Lowering the number behind the open
    // dialog leaves the refusal to the check made on yes.
    data().setCurrentDiamondNum(5);
    tapYes();
    EXPECT_EQ(data().getCurrentGoldPropNum(), 0);
    EXPECT_EQ(data().getCurrentDiamondNum(), 5);
}

TEST_F(Shop, BoxesBoughtRaiseTheBoxCountAndItsHistoryWhichTheAchievementsCount) {
    // Thirty boxes on top of these 3 make 33, and 60 - 50 leaves 10 diamonds. The history is
    // expected to be 33 as well, so the 3 set here count in it.
    data().setCurrentBoxNum(3);
    shangchengLayer* shop = open(60);
    ASSERT_NE(shop, nullptr);
    tapBoxTab();
    stage.tap(button(3));
    tapYes();
    EXPECT_EQ(data().getCurrentBoxNum(), 33);
    EXPECT_EQ(data().getHistoryAllBoxNum(), 33);
    EXPECT_EQ(data().getCurrentDiamondNum(), 10);
    EXPECT_EQ(counter(shop), "10");
    // Home's box count, drawn over the shop under the boxes button, shows them by the next frame.
    stage.frames(1);
    std::string shown;
    // Home's box digits are cells 18 wide, not 22: a left edge of 54 means 3.
    for (const engine::Sprite* s : home->boxNumSprites)
        shown += static_cast<char>('0' + static_cast<int>(s->getTextureRect().origin.x / 18));
    EXPECT_EQ(shown, "33");

    home->jumpToFunctionInterface(3);
    stage.frames(1);
    auto* achievements = dynamic_cast<chengjiuLayer*>(home->currentFunctionLayer);
    ASSERT_NE(achievements, nullptr);
    ASSERT_EQ(achievements->achRows.size(), 9u);
    // Rows count from 0. With 33 boxes of the 10 needed the goal is passed, so the row's menu must
    // be visible.
    engine::Node* boxes = achievements->achRows[7];
    EXPECT_EQ(findLabel(boxes)->getString(), "Get 33/10 Boxes");
    EXPECT_TRUE(childrenOf<engine::Menu>(boxes).front()->isVisible());
}

// Direct access to the stored values, for writing what the integer setter cannot, such as text in
// a number's place.
engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }

// Opening the shop only reads: a stored count that the 32-bit counter cannot hold stays as stored.
TEST_F(Shop, OpeningLeavesAStoredCountItCannotHoldAsItIs) {
    struct Case {
        const char* what;
        engine::Value stored;
        const char* drawn;
    };
    // Five billion is past 2147483647 and is drawn as the counter's highest number, while text is
    // drawn as 0.
    const Case cases[] = {{"five billion", engine::Value(std::int64_t{5000000000}), "9999"},
                          {"text", engine::Value("lots"), "0"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(store().commitChanges({{"_CurrentDiamondNum", c.stored}})) << c.what;
        home->jumpToFunctionInterface(4);
        stage.frames(1);
        auto* shop = dynamic_cast<shangchengLayer*>(home->currentFunctionLayer);
        ASSERT_NE(shop, nullptr) << c.what;
        EXPECT_EQ(counter(shop), c.drawn) << c.what;
        // A shop that wrote its own reading back, say 0 for the text, would fail here.
        EXPECT_EQ(store().getValueForKey("_CurrentDiamondNum"), c.stored) << c.what;
    }
}

// Here fill brings one kind of goods close to the limit and held reads its count. Both are
// functions because the parameters are built before the test's stage exists, and they may touch
// stored data just while the test runs.
struct FullStockCase {
    const char* name;
    int offer;
    std::function<void()> fill;
    std::function<int()> held;
};

void PrintTo(const FullStockCase& c, std::ostream* out) { *out << c.name; }

class FullStock : public Shop, public ::testing::WithParamInterface<FullStockCase> {};

// Goods that would pass the 32-bit limit are refused before the diamonds are taken.
TEST_P(FullStock, RefusesThePurchaseAndKeepsTheDiamonds) {
    const FullStockCase& c = GetParam();
    c.fill();
    const int before = c.held();
    shangchengLayer* shop = open(60);
    ASSERT_NE(shop, nullptr);
    tapBoxTab();
    stage.tap(button(c.offer));
    // Cleared after the offer is tapped, so that the count below covers what yes logs.
    stage.clearLog();
    tapYes();
    EXPECT_EQ(data().getCurrentDiamondNum(), 60);
    EXPECT_EQ(c.held(), before);
    EXPECT_EQ(counter(shop), "60");
    std::size_t warnings = 0;
    // Finding the prefix at position 0 means that the line begins with it. Each such line adds
    // one, and a single refusal must warn exactly once.
    for (const std::string& line : stage.logLines())
        warnings += line.rfind("shangchengLayer: offer " + std::to_string(c.offer) + " would make ", 0) == 0;
    EXPECT_EQ(warnings, 1u);
}

// Each fill leaves less room than the offer needs. INT_MAX - 29 has room for 29 boxes, so thirty
// are one too many; speed props already at INT_MAX have room for none.
INSTANTIATE_TEST_SUITE_P(
    Goods, FullStock,
    ::testing::Values(FullStockCase{"GoldProps", 0, [] { data().setCurrentGoldPropNum(INT_MAX - 5); },
                                    [] { return data().getCurrentGoldPropNum(); }},
                      FullStockCase{"SpeedProps", 1, [] { data().setCurrentAutoSpeedPropNum(INT_MAX); },
                                    [] { return data().getCurrentAutoSpeedPropNum(); }},
                      FullStockCase{"ThirtyBoxes", 3, [] { data().setCurrentBoxNum(INT_MAX - 29); },
                                    [] { return data().getCurrentBoxNum(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A lifetime total stored past the 64-bit range stays as stored when boxes are bought.
TEST_F(Shop, BoxesBoughtOverALifetimeTotalPastTheLimitLeaveItAsStored) {
    // Far above the largest 64-bit integer, about 9.2e18. The sale itself must still go through:
    // five boxes for ten diamonds.
    data().setHistoryAllBoxNum(1e30);
    shangchengLayer* shop = open(10);
    ASSERT_NE(shop, nullptr);
    tapBoxTab();
    stage.tap(button(2));
    tapYes();
    EXPECT_EQ(data().getCurrentBoxNum(), 5);
    EXPECT_EQ(data().getCurrentDiamondNum(), 0);
    EXPECT_EQ(store().getValueForKey("HistoryAllBoxNum"), engine::Value(1e30));
}

TEST_F(Shop, TheSuccessAnimationFliesItsDiamondsOneAfterAnotherToTheDiamondTab) {
    shangchengLayer* shop = open(0);
    ASSERT_NE(shop, nullptr);
    // This index must start nothing, while index 1 below starts twenty diamonds.
    shop->playSuccessAni(7);
    EXPECT_TRUE(spritesFrom(shop, "mall/zuanshi02.png").empty());
    shop->playSuccessAni(1);
    const auto flying = spritesFrom(shop, "mall/zuanshi02.png");
    ASSERT_EQ(flying.size(), 20u);
    for (const engine::Sprite* d : flying) {
        // All twenty exist from the start, hidden at one place, and each becomes visible when its
        // own turn comes.
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->getPosition(), Vec2(384, h / 2 - 130));
        EXPECT_EQ(d->getLocalZOrder(), 30);
    }
    stage.frames(4);  // past the second one's start
    EXPECT_TRUE(flying[0]->isVisible());
    EXPECT_TRUE(flying[1]->isVisible());
    EXPECT_FALSE(flying[19]->isVisible());
    // Starts are 0.05 seconds apart, so the last of twenty begins at 0.05 * 19 = 0.95 seconds; 0.6
    // more lets it arrive.
    stage.seconds(0.05f * 19 + 0.6f);
    for (const engine::Sprite* d : flying) {
        EXPECT_FALSE(d->isVisible());
        EXPECT_NEAR(d->getPositionX(), 202, 0.01);
        EXPECT_NEAR(d->getPositionY(), h - 250, 0.01);
    }
}

}  // namespace

// A purchase the store refuses (held by another program, and its journal blocked) leaves the
// counter showing the diamonds still stored, not the price taken.
TEST_F(Shop, ARefusedPurchaseLeavesTheCounterShowingTheStoredDiamonds) {
    shangchengLayer* shop = open(30);
    ASSERT_NE(shop, nullptr);
    tapBoxTab();
    stage.tap(button(0));
    ASSERT_EQ(dialogs(shop).size(), 1u);
    // Locked once the question is open, because open() itself has to store the 30 diamonds.
    testing_support::StoreLocker locker((stage.writableDir() / "preferences.sqlite3").string(),
                                        testing_support::StoreLocker::Mode::WriteLock);
    // Without the lock the purchase would simply succeed, and the checks below would say nothing
    // about a refusal.
    ASSERT_TRUE(locker.locked());
    // A directory of this name keeps a file from being written there, so the journal cannot take
    // the purchase in the store's place.
    std::filesystem::create_directory(stage.writableDir() / "commit.journal");
    tapYes();
    stage.frames(1);
    EXPECT_EQ(data().getCurrentDiamondNum(), 30);
    EXPECT_EQ(data().getCurrentGoldPropNum(), 0);
    EXPECT_EQ(counter(shop), "30");
}
