#include "screens/shop/shangchengLayer.h"

#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/BezierTo.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Logger.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "ui/DigitRow.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"

namespace {

constexpr int kCounterLimit = 9999;
constexpr float kTabRow = 250;  // below the top of the visible area
constexpr float kDiamondTabX = 202;
constexpr float kBoxTabX = 566;

struct Pack {
    const char* picture;
    const char* chinese;
    const char* english;
    int flyingDiamonds;
};

constexpr Pack kPacks[4] = {
    {"res/mall/zuanshi10.png", "是否购买10钻石？", "Whether to buy 10 diamonds？", 10},
    {"res/mall/zuanshi50.png", "是否购买50钻石？", "Whether to buy 50 diamonds？", 20},
    {"res/mall/zuanshi100.png", "是否购买100钻石？", "Whether to buy 100 diamonds？", 30},
    {"res/mall/zuanshi500.png", "是否购买500钻石？", "Whether to buy 500 diamonds？", 50},
};

enum class Goods { GoldProps, SpeedProps, Boxes };

struct Offer {
    const char* picture;
    int price;  // diamonds
    Goods goods;
    int amount;
    const char* chinese;
    const char* english;
};

constexpr Offer kOffers[4] = {
    {"res/mall/daojuqian10.png", 10, Goods::GoldProps, 10, "是否花费10钻石购买10道具“双倍金钱”？",
     "Whether to spend 10 diamonds \nto buy 10 props 'double money'?"},
    {"res/mall/daojusu10.png", 10, Goods::SpeedProps, 10, "是否花费10钻石购买10道具“双倍转速”？",
     "Whether to spend 10 diamonds\n to buy 10 props 'double speed'?"},
    {"res/mall/liwu10.png", 10, Goods::Boxes, 5, "是否花费10钻石购买5箱子？",
     "Whether to spend 10 diamonds\n to buy 5 boxes?"},
    {"res/mall/liwu50.png", 50, Goods::Boxes, 30, "是否花费50钻石购买30箱子？",
     "Whether to spend 50 diamonds\n to buy 30 boxes?"},
};

// The four buttons of a page stand in a square, index 0 at the top left.
engine::Vec2 buttonPosition(int index, float visibleHeight) {
    return {index % 2 == 0 ? 192.0f : 576.0f, index < 2 ? visibleHeight / 2 + 40 : visibleHeight / 2 - 300};
}

void addGoods(const Offer& offer) {
    DataHandle& data = *DataHandle::getInstance();
    switch (offer.goods) {
        case Goods::GoldProps: data.setCurrentGoldPropNum(data.getCurrentGoldPropNum() + offer.amount); break;
        case Goods::SpeedProps:
            data.setCurrentAutoSpeedPropNum(data.getCurrentAutoSpeedPropNum() + offer.amount);
            break;
        case Goods::Boxes: data.setCurrentBoxNum(data.getCurrentBoxNum() + offer.amount); break;
    }
}

const char* inLanguage(const char* chinese, const char* english) {
    return DataHandle::getInstance()->getLanguageIndex() == 0 ? chinese : english;
}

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
    changeDiamondNumUI(DataHandle::getInstance()->getCurrentDiamondNum());
    createDiamondBuyLayer();
}

void shangchengLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}

engine::Layer* shangchengLayer::addPage(const char* otherTab, float otherTabX, const char* ownTab, float ownTabX,
                                        bool toBoxPage) {
    auto* page = engine::Layer::create();
    addChild(page, 3);
    const float tabY = composedTop() - kTabRow;
    QuickC::addMenuImage(
        otherTab, otherTab, otherTabX, tabY, 1, page,
        [this, page, toBoxPage](engine::Ref*) {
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
    QuickC::addSprite(ownTab, ownTabX, tabY, 1, page);
    return page;
}

void shangchengLayer::createDiamondBuyLayer() {
    diamondPage = addPage("res/mall/liwu02_03.png", kBoxTabX, "res/mall/zuanshi01_02.png", kDiamondTabX, true);
    for (int i = 0; i < 4; ++i) {
        const engine::Vec2 at = buttonPosition(i, visibleSize.height);
        QuickC::addMenuImage(
            kPacks[i].picture, kPacks[i].picture, at.x, at.y, 1, diamondPage,
            [this, i](engine::Ref*) {
                PopupLayer::create(inLanguage(kPacks[i].chinese, kPacks[i].english), [this, i] { requestBuy(i); },
                                   this, false, 40, 30);
            },
            false);
    }
}

void shangchengLayer::createboxBuyLayer() {
    boxPage = addPage("res/mall/zuanshi02_02.png", kDiamondTabX, "res/mall/liwu01_03.png", kBoxTabX, false);
    for (int i = 0; i < 4; ++i) {
        const engine::Vec2 at = buttonPosition(i, visibleSize.height);
        QuickC::addMenuImage(
            kOffers[i].picture, kOffers[i].picture, at.x, at.y, 1, boxPage, [this, i](engine::Ref*) { openOffer(i); },
            false);
    }
}

void shangchengLayer::openOffer(int offer) {
    const Offer& o = kOffers[offer];
    // Too few diamonds: the tap is ignored, without a word.
    if (DataHandle::getInstance()->getCurrentDiamondNum() < o.price) return;
    PopupLayer::create(inLanguage(o.chinese, o.english), [this, offer] { buyOffer(offer); }, this, false, 40, 30);
}

void shangchengLayer::buyOffer(int offer) {
    if (offer < 0 || offer >= 4) return;
    const Offer& o = kOffers[offer];
    DataHandle& data = *DataHandle::getInstance();
    // Read again now: the goods are never handed out for diamonds the player no longer has.
    const int diamonds = data.getCurrentDiamondNum();
    if (diamonds < o.price) {
        engine::log("shangchengLayer: %d diamonds, offer %d needs %d; nothing bought", diamonds, offer, o.price);
        return;
    }
    CommitScope commit;
    addGoods(o);
    changeDiamondNumUI(diamonds - o.price);
}

void shangchengLayer::changeDiamondNumUI(int count) {
    DataHandle::getInstance()->setCurrentDiamondNum(count);
    if (count > kCounterLimit) {
        engine::log("钻石数量%d超过9999，显示9999", count);
        count = kCounterLimit;
    }
    DigitRow::remove(diamondDigitSprites);
    diamondDigitSprites =
        DigitRow::add(count, "res/mall/zuanshishu.png", 22, 40, 698, composedTop() - 150, 2, this);
}

void shangchengLayer::requestBuy(int packIndex) {
    engine::log("requestBuy: pack %d; no payment service, nothing bought", packIndex);
}

void shangchengLayer::playSuccessAni(int packIndex) {
    if (packIndex < 0 || packIndex >= 4) return;
    const float h = visibleSize.height;
    const engine::Vec2 tab(kDiamondTabX, composedTop() - kTabRow);
    for (int i = 0; i < kPacks[packIndex].flyingDiamonds; ++i) {
        engine::Sprite* diamond = QuickC::addSprite("mall/zuanshi02.png", 384, h / 2 - 130, 30, this);
        if (!diamond) return;
        diamond->setVisible(false);
        const std::vector<int> x = QuickC::getrandom(300, 558, 1);
        const std::vector<int> y = QuickC::getrandom(667, 787, 1);
        const engine::Vec2 control(static_cast<float>(x.front()), static_cast<float>(y.front()));
        diamond->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.05f * static_cast<float>(i)),
            engine::CallFunc::create([diamond] { diamond->setVisible(true); }),
            engine::BezierTo::create(0.5f, engine::BezierConfig{control, control, tab}),
            engine::CallFunc::create([diamond] { diamond->setVisible(false); })));
    }
}
