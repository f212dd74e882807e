/*
 * Runs the shop as two pages, diamond packs and goods paid for in diamonds, of which one exists at
 * a time: tapping the other tab deletes the page shown and builds its counterpart. A card opens a
 * question dialog, and the purchase hangs on the callback given to that dialog. Goods are checked
 * against the store again in that callback, then goods and diamonds are written in one commit and
 * the count is redrawn from the store. A confirmed diamond pack is only logged and changes no
 * count.
 */
#include "screens/shop/shangchengLayer.h"

#include <cstdint>
#include <limits>
#include <string>

#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/BezierTo.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Logger.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "ui/Caption.h"
#include "ui/DigitRow.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

// A limit of the display only: the store may hold more than the four digits show.
constexpr int kCounterLimit = 9999;
constexpr float kTabRow = 250;  // below the top of the visible area
// Both pages use the same two tab positions, so the tabs seem to stand still when the page
// changes. The diamonds of playSuccessAni also fly to this one.
constexpr float kDiamondTabX = 202;
constexpr float kBoxTabX = 566;

struct Pack {
    const char* picture;
    int diamonds;
    // The number of sprites in the animation, independent of the amount bought: the pack of 500
    // sends 50.
    int flyingDiamonds;
};

constexpr Pack kPacks[4] = {
    {"res/mall/zuanshi10.png", 10, 10},
    {"res/mall/zuanshi50.png", 50, 20},
    {"res/mall/zuanshi100.png", 100, 30},
    {"res/mall/zuanshi500.png", 500, 50},
};

enum class Goods { GoldProps, SpeedProps, Boxes };

struct Offer {
    const char* picture;
    // Taken once for the whole offer, not per piece: the last offer costs 50 for all 30 boxes.
    int price;  // diamonds
    Goods goods;
    int amount;
    const char* question;  // key of the dialog's text
    const char* caption;   // key of the card's words
};

constexpr Offer kOffers[4] = {
    {"res/mall/daojuqian10.png", 10, Goods::GoldProps, 10, "shop.buyGoldProps", "shop.doubleMoney"},
    {"res/mall/daojusu10.png", 10, Goods::SpeedProps, 10, "shop.buySpeedProps", "shop.doubleSpeed"},
    {"res/mall/liwu10.png", 10, Goods::Boxes, 5, "shop.buyBoxes", "shop.giftBoxes"},
    {"res/mall/liwu50.png", 50, Goods::Boxes, 30, "shop.buyBoxes", "shop.giftBoxes"},
};

constexpr engine::Color4B kWhite{255, 255, 255, 255};

// The card pictures leave room for their words under the count, and on the pill at the foot.
void captionCard(engine::Menu* card, const char* caption, bool buyPill) {
    if (!card || card->getChildren().empty()) return;
    engine::Node* item = card->getChildren().front();
    Caption::add(caption, item, engine::Vec2(170, 77), engine::Size(300, 32), 27, kWhite);
    // Only the diamond cards ask for this second caption; the cards of the box page pass false.
    if (buyPill) Caption::add("button.buy", item, engine::Vec2(170, 36), engine::Size(170, 34), 29, kWhite);
}

// The tab pictures leave room right of their icons.
void captionTab(engine::Node* tab, const char* caption, bool shown) {
    if (!tab) return;
    Caption::add(caption, tab, engine::Vec2(208, 45), engine::Size(228, 54), 34,
                 shown ? kWhite : engine::Color4B{214, 222, 255, 255});
}

// The four buttons of a page stand in a square, index 0 at the top left.
engine::Vec2 buttonPosition(int index, float visibleHeight) {
    // For a height of 1136 the upper pair stands at y 608 and the lower at 268, with x 192 for
    // even indexes and 576 for odd ones.
    return {index % 2 == 0 ? 192.0f : 576.0f, index < 2 ? visibleHeight / 2 + 40 : visibleHeight / 2 - 300};
}

// The goods held now, and the setter that stores a new count of them.
struct Stock {
    // A snapshot from the time of the call; a later change in the store does not reach it.
    int held;
    // A pointer to the setter lets buyOffer handle all three kinds of goods with one path.
    void (DataHandle::*store)(int);
};

Stock stockOf(Goods goods) {
    DataHandle& data = *DataHandle::getInstance();
    switch (goods) {
        case Goods::GoldProps: return {data.getCurrentGoldPropNum(), &DataHandle::setCurrentGoldPropNum};
        case Goods::SpeedProps: return {data.getCurrentAutoSpeedPropNum(), &DataHandle::setCurrentAutoSpeedPropNum};
        // Leaves the switch for the return below it, so the function ends in a return; a new kind
        // of goods needs a case here or it would be treated as boxes.
        case Goods::Boxes: break;
    }
    return {data.getCurrentBoxNum(), &DataHandle::setCurrentBoxNum};
}

// A count the store would refuse (below 0) or that passes the 32-bit limit.
bool outOfRange(std::int64_t count) { return count < 0 || count > std::numeric_limits<int>::max(); }

}  // namespace

shangchengLayer* shangchengLayer::create() { return engine::createNode<shangchengLayer>(); }

bool shangchengLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void shangchengLayer::onEnter() {
    SceneLayer::onEnter();
    QuickC::addSprite("res/mall/zuanshishu_03.png", 668, composedTop() - 150, 1, this);
    // Only drawn: a count the 32 bits do not hold (or text) stays as it is stored.
    drawDiamondCount();
    // The shop opens on the diamond page each time it enters the stage.
    createDiamondBuyLayer();
}

void shangchengLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

engine::Layer* shangchengLayer::addPage(const char* otherTab, float otherTabX, const char* ownTab, float ownTabX,
                                        bool toBoxPage) {
    // `toBoxPage` says where the other tab leads, so true means that the page being built is the
    // diamond page. The page's own tab is a plain sprite, and only the other one reacts to a tap.
    auto* page = engine::Layer::create();
    addChild(page, 3);
    const float tabY = composedTop() - kTabRow;
    engine::Menu* other = QuickC::addMenuImage(
        otherTab, otherTab, otherTabX, tabY, 1, page,
        [this, page, toBoxPage](engine::Ref*) {
            // The old page goes and its pointer is cleared before the new one is built, so the two
            // page pointers are not both set after a switch.
            page->removeFromParent();
            if (toBoxPage) {
                diamondPage = nullptr;
                createboxBuyLayer();
            } else {
                boxPage = nullptr;
                createDiamondBuyLayer();
            }
        },
        false);
    if (other && !other->getChildren().empty())
        captionTab(other->getChildren().front(), toBoxPage ? "shop.tabProps" : "shop.tabDiamonds", false);
    captionTab(QuickC::addSprite(ownTab, ownTabX, tabY, 1, page), toBoxPage ? "shop.tabDiamonds" : "shop.tabProps",
               true);
    return page;
}

void shangchengLayer::createDiamondBuyLayer() {
    // The page has to exist before the cards, which are added as its children and therefore
    // disappear with it when the tab changes.
    diamondPage = addPage("res/mall/liwu02_03.png", kBoxTabX, "res/mall/zuanshi01_02.png", kDiamondTabX, true);
    for (int i = 0; i < 4; ++i) {
        const engine::Vec2 at = buttonPosition(i, visibleSize.height);
        engine::Menu* card = QuickC::addMenuImage(
            kPacks[i].picture, kPacks[i].picture, at.x, at.y, 1, diamondPage,
            [this, i](engine::Ref*) {
                const std::string question = TextTable::fill(TextTable::getInstance()->text("shop.buyDiamonds"),
                                                             {std::to_string(kPacks[i].diamonds)});
                // The tap itself buys nothing; requestBuy is only handed to the dialog, with the
                // pack's index copied into the callback.
                PopupLayer::create(question, [this, i] { requestBuy(i); }, this, false, 40, 30);
            },
            false);
        captionCard(card, "shop.diamonds", true);
    }
}

void shangchengLayer::createboxBuyLayer() {
    boxPage = addPage("res/mall/zuanshi02_02.png", kDiamondTabX, "res/mall/liwu01_03.png", kBoxTabX, false);
    for (int i = 0; i < 4; ++i) {
        const engine::Vec2 at = buttonPosition(i, visibleSize.height);
        engine::Menu* card = QuickC::addMenuImage(
            kOffers[i].picture, kOffers[i].picture, at.x, at.y, 1, boxPage, [this, i](engine::Ref*) { openOffer(i); },
            false);
        captionCard(card, kOffers[i].caption, false);
    }
}

void shangchengLayer::openOffer(int offer) {
    const Offer& o = kOffers[offer];
    // Too few diamonds: the tap is ignored, without a word.
    if (DataHandle::getInstance()->getCurrentDiamondNum() < o.price) return;
    // Price first, then amount: the texts must take their values in this order. The last offer
    // passes "50" and "30".
    const std::string question = TextTable::fill(TextTable::getInstance()->text(o.question),
                                                 {std::to_string(o.price), std::to_string(o.amount)});
    PopupLayer::create(question, [this, offer] { buyOffer(offer); }, this, false, 40, 30);
}

void shangchengLayer::buyOffer(int offer) {
    if (offer < 0 || offer >= 4) return;
    const Offer& o = kOffers[offer];
    DataHandle& data = *DataHandle::getInstance();
    // Read again now: the goods are never handed out for diamonds the player no longer has.
    const int diamonds = data.getCurrentDiamondNum();
    // Having exactly the price is enough, and the subtraction further down can therefore not go
    // below 0.
    if (diamonds < o.price) {
        engine::log("shangchengLayer: %d diamonds, offer %d needs %d; nothing bought", diamonds, offer, o.price);
        return;
    }
    // Checked before anything is taken: the diamonds go only with the goods.
    const Stock stock = stockOf(o.goods);
    // Added in 64 bits because the sum may not fit an int: 2147483640 held plus 30 is 2147483670,
    // above the limit of 2147483647, and is then refused instead of overflowing.
    const std::int64_t goods = std::int64_t{stock.held} + o.amount;
    if (outOfRange(goods)) {
        engine::warn("shangchengLayer: offer %d would make %lld of its goods, which cannot be held; nothing bought",
                     offer, static_cast<long long>(goods));
        return;
    }
    {
        // Both counts are set within this scope, so they belong to one commit. With 60 diamonds
        // and 12 boxes the last offer leaves 10 and 42. The braces end the commit before the
        // redraw, which has to read its outcome.
        CommitScope commit;
        (data.*stock.store)(static_cast<int>(goods));
        data.setCurrentDiamondNum(diamonds - o.price);
    }
    drawDiamondCount();
}

void shangchengLayer::changeDiamondNumUI(int count) {
    // Writes the store as well as the display. The drawing then reads the count back and does not
    // use `count` directly.
    DataHandle::getInstance()->setCurrentDiamondNum(count);
    drawDiamondCount();
}

// What the store holds once the commit is over: a refused commit leaves the old count shown.
void shangchengLayer::drawDiamondCount() {
    int count = DataHandle::getInstance()->getCurrentDiamondNum();
    if (count > kCounterLimit) {
        engine::log("钻石数量%d超过9999，显示9999", count);
        // Changes the local copy only: 12345 diamonds are drawn as 9999 and stay 12345 in the
        // store.
        count = kCounterLimit;
    }
    // The old digits must go before the list is overwritten, since it holds the pointers by which
    // they are found.
    DigitRow::remove(diamondDigitSprites);
    diamondDigitSprites =
        DigitRow::add(count, "res/mall/zuanshishu.png", 22, 40, 698, composedTop() - 150, 2, this);
}

void shangchengLayer::requestBuy(int packIndex) {
    engine::log("requestBuy: pack %d; no payment service, nothing bought", packIndex);
}

void shangchengLayer::playSuccessAni(int packIndex) {
    // Keeps the index inside kPacks, which has four rows.
    if (packIndex < 0 || packIndex >= 4) return;
    const float h = visibleSize.height;
    const engine::Vec2 tab(kDiamondTabX, composedTop() - kTabRow);
    for (int i = 0; i < kPacks[packIndex].flyingDiamonds; ++i) {
        engine::Sprite* diamond = QuickC::addSprite("mall/zuanshi02.png", 384, h / 2 - 130, 30, this);
        // Each round loads the same picture, so one failure ends the whole animation.
        if (!diamond) return;
        // All the diamonds are created at once on the same spot; each stays hidden until its own
        // delay has passed.
        diamond->setVisible(false);
        const std::vector<int> x = QuickC::getrandom(300, 558, 1);
        const std::vector<int> y = QuickC::getrandom(667, 787, 1);
        // One random point serves as both control points, so each diamond bends its own way
        // towards the tab.
        const engine::Vec2 control(static_cast<float>(x.front()), static_cast<float>(y.front()));
        diamond->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.05f * static_cast<float>(i)),
            engine::CallFunc::create([diamond] { diamond->setVisible(true); }),
            engine::BezierTo::create(0.5f, engine::BezierConfig{control, control, tab}),
            engine::CallFunc::create([diamond] { diamond->setVisible(false); })));
    }
}
