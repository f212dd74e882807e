/*
 * Plays through buying a card slot on the Home screen by simulated taps and checks both the stored
 * data and what is shown. Shop writes the language, the guide flag, the slot's offer and the gold
 * through DataHandle and the stage's directory, and then starts Home, so the screen comes up on
 * that state. A tap on the slot's cell opens a PopupLayer, and a second tap answers it. Outcomes
 * are read back from the DataHandle singleton and from Home's direct children, which are searched
 * anew on each query because the dialog and the message come and go.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"

namespace {

using engine::Vec2;

DataHandle* data() { return DataHandle::getInstance(); }

// Puts a copy of the shipped Language.plist, with the index replaced, into the stage's writable
// directory and leaves the resource file untouched. A failed write ends this helper alone:
// ASSERT_TRUE returns from the function it stands in, and the caller carries on.
void useLanguage(const testing_support::Stage& stage, int index) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    engine::ValueMap language = files.getValueMapFromFile(std::string(WHIRLIGO_RESOURCE_DIR) + "/res/Language.plist");
    language["CurLanguage"] = index;
    ASSERT_TRUE(files.writeValueMapToFile(language, (stage.writableDir() / "Language.plist").string()));
}

// Depth-first search that tests the node itself before its children, so the result is the first
// label in child order, or null if the subtree has none.
const engine::Label* findLabel(const engine::Node* node) {
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) return label;
    for (const engine::Node* child : node->getChildren()) {
        if (const engine::Label* found = findLabel(child)) return found;
    }
    return nullptr;
}

/// A Home screen past the guide whose slot `slot` may be bought, holding `gold`.
struct Shop {
    // The stage member already exists when this body runs, so these writes happen inside its
    // environment. The parameter hides the member of the same name, but both hold the same value.
    Shop(int slot, std::int64_t gold, int language = 1) : slot(slot) {
        dynamic_cast<Public_Desktop*>(Public_universal::getInstance())->setNetwork(false);
        useLanguage(stage, language);
        data()->setIsGuideFinish(true);
        data()->setCardslotInfoToPlist(slot, "isCanUnLocked", true);
        data()->setAllSpinnerGold(static_cast<double>(gold));
        home = stage.startHome();
        h = home->visibleSize.height;
    }

    // The cell's position is relative to Home, so adding Home's own position gives the screen
    // point, which also holds when the drawer has shifted Home.
    Vec2 slotCentre() const { return home->cardSlots[static_cast<std::size_t>(slot)].cellNode->getPosition() + home->getPosition(); }
    PopupLayer* dialog() const {
        for (engine::Node* child : home->getChildren()) {
            if (auto* popup = dynamic_cast<PopupLayer*>(child)) return popup;
        }
        return nullptr;
    }
    std::string dialogText() const {
        const engine::Label* label = dialog() ? findLabel(dialog()) : nullptr;
        return label ? label->getString() : "<no dialog>";
    }
    // Home can hold other labels, so the message is recognised by its exact text in either
    // language. A changed wording would read here as no message.
    const engine::Label* message() const {
        for (engine::Node* child : home->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                if (label->getString() == "Gold inadequate" || label->getString() == "金币不足") return label;
            }
        }
        return nullptr;
    }
    // The button sits at (242, h / 2 - 100) inside the dialog, and both parents' offsets are added
    // to reach the screen. With the drawer open they cancel out: 400 + -400 = 0. A dialog must be
    // open, as its position is read.
    void pressYes() { stage.tap(Vec2(242, h / 2 - 100) + home->getPosition() + dialog()->getPosition()); }
    // A purchase has to do both: set the unlocked flag and withdraw the offer.
    [[nodiscard]] bool slotBought() const {
        const CardslotDataHandle stored = data()->getCardslotInfoFromPlist()[static_cast<std::size_t>(slot)];
        return stored.isSlotUnLocked && !stored.isCanUnLocked;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    testing_support::GameStage stage;
    int slot;
    Home* home = nullptr;
    float h = 0;
};

struct OfferCase {
    int slot;
    int language;
    const char* text;
};

void PrintTo(const OfferCase& c, std::ostream* out) { *out << "slot " << c.slot << ", language " << c.language; }

class Offers : public ::testing::TestWithParam<OfferCase> {};

TEST_P(Offers, ReadThePriceInTheCurrentLanguage) {
    const OfferCase& c = GetParam();
    // With no gold at all the offer still has to open, which shows that the price is not checked
    // before Yes is pressed.
    Shop shop(c.slot, 0, c.language);
    shop.stage.tap(shop.slotCentre());
    ASSERT_NE(shop.dialog(), nullptr);
    EXPECT_EQ(shop.dialogText(), c.text);
    EXPECT_EQ(shop.dialog()->getLocalZOrder(), 30);
    EXPECT_FLOAT_EQ(shop.dialog()->getPositionY(), 0);
}

// The index selects the text: 0 is Chinese, 1 English and 3 Russian.
INSTANTIATE_TEST_SUITE_P(
    Slots, Offers,
    ::testing::Values(
        OfferCase{1, 1, "Whether or not to spend\n 100 coins to unlock the\n current card slot"},
        OfferCase{2, 3, "Потратить 1000 золота,\nчтобы открыть\nэтот слот?"},
        OfferCase{3, 1, "Whether or not to spend\n 10000 coins to unlock the\n current card slot"},
        OfferCase{4, 1, "Whether or not to spend\n 999k coins to unlock the\n current card slot"},
        OfferCase{1, 0, "是否花费100金币解锁当前卡槽"}, OfferCase{3, 0, "是否花费10000金币解锁当前卡槽"},
        OfferCase{4, 0, "是否花费999k金币解锁当前卡槽"}));

struct PriceCase {
    int slot;
    std::int64_t gold;
    std::int64_t left;
};

void PrintTo(const PriceCase& c, std::ostream* out) { *out << "slot " << c.slot << " with " << c.gold; }

class Purchases : public ::testing::TestWithParam<PriceCase> {};

TEST_P(Purchases, TakeThePriceAndUnlockTheSlot) {
    const PriceCase& c = GetParam();
    Shop shop(c.slot, c.gold);
    shop.stage.tap(shop.slotCentre());
    ASSERT_NE(shop.dialog(), nullptr);
    shop.pressYes();
    EXPECT_EQ(shop.dialog(), nullptr);
    // What remains is the starting gold less the price, for example 1500 - 1000 = 500 for slot 2.
    EXPECT_EQ(data()->getAllSpinnerGold(), c.left);
    EXPECT_TRUE(shop.slotBought());
    auto* cell = dynamic_cast<engine::Sprite*>(shop.home->cardSlots[static_cast<std::size_t>(c.slot)].cellNode);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getFileName(), "res/mainInterFace/aocao_03.png");
    EXPECT_EQ(shop.message(), nullptr);
}

// Three cases hold exactly the price and end at 0, which pins that an equal amount is enough. Slot
// 2 is the one with change left.
INSTANTIATE_TEST_SUITE_P(Prices, Purchases,
                         ::testing::Values(PriceCase{4, 9999999, 0}, PriceCase{1, 100, 0}, PriceCase{2, 1500, 500},
                                           PriceCase{3, 10000, 0}));

TEST(SlotUnlock, WithoutEnoughGoldOnlyTheMessageShowsForOnePointFourSeconds) {
    // One coin less than the 9999999 that buys slot 4 in the Purchases cases.
    Shop shop(4, 9999998);
    shop.stage.tap(shop.slotCentre());
    shop.pressYes();
    EXPECT_EQ(shop.dialog(), nullptr);
    const engine::Label* message = shop.message();
    ASSERT_NE(message, nullptr);
    // The message starts fully transparent and fades in, so it must be opaque seven frames later.
    EXPECT_EQ(message->getOpacity(), 0);
    EXPECT_FLOAT_EQ(message->getPositionX(), 384);
    EXPECT_FLOAT_EQ(message->getPositionY(), shop.h / 2);
    EXPECT_EQ(message->getLocalZOrder(), 10);
    shop.stage.frames(7);
    EXPECT_EQ(message->getOpacity(), 255);
    shop.stage.frames(71);  // 1.3 s in: fading out
    // Looks the label up again before the old pointer is used, since that pointer is good only
    // while the message is still a child of Home. At 60 frames a second, 7 + 71 = 78 frames are
    // 1.3 s.
    ASSERT_NE(shop.message(), nullptr);
    EXPECT_LT(message->getOpacity(), 255);
    shop.stage.frames(8);  // past 1.4 s
    EXPECT_EQ(shop.message(), nullptr);
    EXPECT_EQ(data()->getAllSpinnerGold(), 9999998);
    EXPECT_FALSE(shop.slotBought());
    // A refused purchase keeps the offer, so the slot can be tried again later.
    EXPECT_TRUE(data()->getCardslotInfoFromPlist()[4].isCanUnLocked);
}

TEST(SlotUnlock, TheChineseMessageSaysGoldIsShort) {
    Shop shop(1, 99, 0);
    shop.stage.tap(shop.slotCentre());
    shop.pressYes();
    const engine::Label* message = shop.message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getString(), "金币不足");
}

TEST(SlotUnlock, NoLeavesEverythingAsItWas) {
    Shop shop(2, 5000);
    shop.stage.tap(shop.slotCentre());
    // No lies as far right of x = 384 as Yes lies left of it (142 each way). No offsets are added,
    // so this relies on Home and the dialog being at the origin while the drawer is closed.
    shop.stage.tap(Vec2(526, shop.h / 2 - 100));
    EXPECT_EQ(shop.dialog(), nullptr);
    EXPECT_EQ(data()->getAllSpinnerGold(), 5000);
    EXPECT_FALSE(shop.slotBought());
}

TEST(SlotUnlock, WithTheDrawerOpenTheOfferIsMovedBackOntoTheScreen) {
    Shop shop(3, 20000);
    shop.stage.tap(Vec2(384, 113));
    shop.stage.frames(10);
    // The drawer has lifted Home by 400, so a dialog that is a child of Home needs y = -400 to
    // appear at screen height 0.
    ASSERT_FLOAT_EQ(shop.home->getPositionY(), 400);
    shop.stage.tap(shop.slotCentre());
    ASSERT_NE(shop.dialog(), nullptr);
    EXPECT_FLOAT_EQ(shop.dialog()->getPositionY(), -400);
    shop.pressYes();
    EXPECT_EQ(data()->getAllSpinnerGold(), 10000);
    EXPECT_TRUE(shop.slotBought());
}

TEST(SlotUnlock, SlotZeroOpensTheGuideStepInsteadOfAnOffer) {
    Shop shop(0, 5000);
    // Press and release are sent separately so that touchMode can be checked while the finger is
    // still down.
    shop.stage.touchDown(shop.slotCentre());
    EXPECT_EQ(shop.home->touchMode, 0);
    shop.stage.touchUp(shop.slotCentre());
    // The guide's own dialog, which only its Yes answers; nothing is bought by the tap.
    EXPECT_NE(shop.home->guideLayer, nullptr);
    EXPECT_NE(shop.dialog(), nullptr);
    EXPECT_EQ(data()->getAllSpinnerGold(), 5000);
    EXPECT_FALSE(shop.slotBought());
}

}  // namespace
