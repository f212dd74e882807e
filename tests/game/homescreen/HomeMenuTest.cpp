/*
 * Checks the row of five function buttons along the top of Home and the screens they open. A tap,
 * or a direct call of jumpToFunctionInterface, ends in Home's currentFunctionLayer, which is Home
 * itself when no feature screen is open and otherwise a child layer at z 15 with the function's
 * index as its tag. Opening another function replaces the former layer, and going back to index 0
 * removes it and refreshes Home's counters, slots and backpack from DataHandle. Where touches end
 * up is judged by touchBeginPoint, which the spinner's listener writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HomeProbe.h"
#include "data/DataHandle.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/achievements/chengjiuLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "screens/shop/shangchengLayer.h"
#include "screens/upgrade/shengjiLayer.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;
using homescreen::childrenOf;
using testing_support::GameStage;

DataHandle& data() { return *DataHandle::getInstance(); }

// Both tables are ordered by function index: 0 Home, 1 upgrade, 2 boxes, 3 achievements, 4 shop.
const char* const kNormal[] = {
    "res/mainInterFace/tuoluojiemian01_01.png",   "res/mainInterFace/shengjijiemian01_02.png",
    "res/mainInterFace/kaixiangjiemian01_02.png", "res/mainInterFace/chengjiujiemian01_02.png",
    "res/mainInterFace/shangchengjiemian01_02.png"};
const char* const kHighlighted[] = {
    "res/mainInterFace/tuoluojiemian02_01.png",   "res/mainInterFace/shengjijiemian02_02.png",
    "res/mainInterFace/kaixiangjiemian02_02.png", "res/mainInterFace/chengjiujiemian02_02.png",
    "res/mainInterFace/shangchengjiemian02_02.png"};

class FunctionMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // Past the guide, which would otherwise hold every button but the one it points at.
        DataHandle::getInstance()->setIsGuideFinish(true);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        stage.frames(1);
    }

    // Centres of five equal columns on a 768 wide screen: each is 153.6 wide, so button 0 is at x
    // 76.8 and button 2 at 5 * 76.8 = 384, the middle.
    [[nodiscard]] Vec2 button(int i) const {
        return {static_cast<float>((2 * i + 1) * 76.8), home->visibleSize.height - 46};
    }

    // Only button `open` shows its highlighted picture.
    void expectHighlighted(int open) const {
        // The size is checked first because the loop indexes by hand; a failed ASSERT leaves just
        // this helper, and the calling test goes on.
        ASSERT_EQ(home->functionMenuButtons.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(home->functionMenuButtons[i]->getFileName(), i == open ? kHighlighted[i] : kNormal[i]) << i;
    }

    // The feature layers standing on the Home layer.
    [[nodiscard]] std::size_t featureLayers() const {
        // Counts over the four layer classes, so a former screen left behind shows up as 2.
        return childrenOf<shengjiLayer>(home).size() + childrenOf<kaixiangLayer>(home).size() +
               childrenOf<chengjiuLayer>(home).size() + childrenOf<shangchengLayer>(home).size();
    }

    GameStage stage;
    Home* home = nullptr;
};

TEST_F(FunctionMenu, IsBuiltAlongTheTopWithTheHomeScreenOpen) {
    ASSERT_EQ(home->functionMenuImages.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        // Home keeps both picture sets in one list, the normal ones at 0 to 4 and the highlighted
        // ones at 5 to 9.
        EXPECT_EQ(home->functionMenuImages[i], kNormal[i]);
        EXPECT_EQ(home->functionMenuImages[i + 5], kHighlighted[i]);
        EXPECT_EQ(home->functionMenuButtons[i]->getPosition(), button(i));
        EXPECT_EQ(home->functionMenuButtons[i]->getLocalZOrder(), 20);
    }
    expectHighlighted(0);
    EXPECT_EQ(home->currentFunctionLayer, home);
    EXPECT_EQ(home->getTag(), 0);
    ASSERT_NE(home->boxNumLabel, nullptr);
    // The label starts without text; its tag holds the number of boxes.
    EXPECT_EQ(home->boxNumLabel->getString(), "");
    EXPECT_EQ(home->boxNumLabel->getPosition(), Vec2(400, home->visibleSize.height - 92));
    EXPECT_EQ(home->boxNumLabel->getLocalZOrder(), 21);
    EXPECT_EQ(home->boxNumLabel->getTag(), 0);
}

struct OpenCase {
    int index;
    const char* kind;
};

class FunctionOpens : public FunctionMenu, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FunctionOpens, ATapOnAButtonOpensItsScreenAtZ15WithItsIndexAsTag) {
    const OpenCase& c = GetParam();
    stage.tap(button(c.index));
    stage.frames(1);
    ASSERT_NE(home->currentFunctionLayer, home);
    EXPECT_EQ(homescreen::childrenOf<engine::Node>(home).empty(), false);
    EXPECT_EQ(home->currentFunctionLayer->getParent(), home);
    EXPECT_EQ(home->currentFunctionLayer->getLocalZOrder(), 15);
    EXPECT_EQ(home->currentFunctionLayer->getTag(), c.index);
    EXPECT_EQ(home->currentFunctionLayer->getPosition(), Vec2(0, 0));
    // typeid on the dereferenced pointer gives the real class of the layer. The form of name()
    // depends on the compiler, so the class name is just searched for in it.
    EXPECT_NE(std::string(typeid(*home->currentFunctionLayer).name()).find(c.kind), std::string::npos);
    EXPECT_EQ(featureLayers(), 1u);
    expectHighlighted(c.index);
}

// Index 0 is left out, since it opens no layer and leaves currentFunctionLayer at Home.
INSTANTIATE_TEST_SUITE_P(Screens, FunctionOpens,
                         ::testing::Values(OpenCase{1, "shengjiLayer"}, OpenCase{2, "kaixiangLayer"},
                                           OpenCase{3, "chengjiuLayer"}, OpenCase{4, "shangchengLayer"}));

TEST_F(FunctionMenu, OpeningTheBoxesWhileUpgradeIsOpenReplacesTheUpgradeScreen) {
    stage.tap(button(1));
    // Holds a reference, so the layer can still be asked for its parent after Home has removed it.
    engine::RefPtr<engine::Layer> upgrade(home->currentFunctionLayer);
    stage.tap(button(2));
    EXPECT_EQ(upgrade->getParent(), nullptr);
    EXPECT_TRUE(childrenOf<shengjiLayer>(home).empty());
    ASSERT_EQ(childrenOf<kaixiangLayer>(home).size(), 1u);
    EXPECT_EQ(home->currentFunctionLayer, childrenOf<kaixiangLayer>(home).front());
    EXPECT_EQ(home->currentFunctionLayer->getTag(), 2);
    expectHighlighted(2);
    stage.frames(2);
    EXPECT_EQ(featureLayers(), 1u);
}

TEST_F(FunctionMenu, BackToTheHomeScreenRemovesTheLayerAndRefreshesWhatItChanged) {
    stage.tap(button(2));
    ASSERT_EQ(home->currentFunctionLayer->getTag(), 2);

    // What a feature screen could have changed meanwhile.
    data().setAllSpinnerGold(4321);
    data().setCurrentAutoSpeedPropNum(12);
    data().setCurrentGoldPropNum(305);
    data().setCardslotInfoToPlist(1, "isCanUnLocked", true);
    data().setSpinnerInfoToPlist("10002", "SpinnerIsUnLocked", true);
    ASSERT_EQ(home->backpackEntries.size() > 1, true);
    // The two sprites are the coin and the one digit of the starting amount; the refresh must turn
    // them into six.
    ASSERT_EQ(home->goldCounterSprites.size(), 2u);

    stage.tap(button(0));

    EXPECT_EQ(home->currentFunctionLayer, home);
    EXPECT_EQ(home->getTag(), 0);
    EXPECT_EQ(featureLayers(), 0u);
    expectHighlighted(0);
    // 4 . 3 2 k behind the coin.
    EXPECT_EQ(home->goldCounterSprites.size(), 6u);
    // One sprite for each digit: 12 gives two, 305 gives three.
    EXPECT_EQ(home->speedPropNumSprites.size(), 2u);
    EXPECT_EQ(home->goldPropNumSprites.size(), 3u);
    ASSERT_GE(home->cardSlots.size(), 2u);
    EXPECT_TRUE(home->cardSlots[1].isCanUnLocked);
    auto* slotPicture = dynamic_cast<engine::Sprite*>(home->cardSlots[1].cellNode);
    ASSERT_NE(slotPicture, nullptr);
    EXPECT_EQ(slotPicture->getFileName(), "res/mainInterFace/jiesuo02_03.png");
    ASSERT_NE(home->backpackEntries[1].cellNode, nullptr);
    // Entry 1 is spinner 10002, and 127 is the silhouette's opacity for an owned model; one not
    // owned has 51.
    EXPECT_EQ(home->backpackEntries[1].cellNode->getOpacity(), 127);
}

TEST_F(FunctionMenu, TheHomeButtonWithNothingOpenChangesNothing) {
    const std::size_t children = home->getChildrenCount();
    std::vector<engine::Sprite*> gold = home->goldCounterSprites;
    stage.tap(button(0));
    EXPECT_EQ(home->getChildrenCount(), children);
    // Equal pointers show that the counter was not rebuilt, which equal counts alone would not.
    EXPECT_EQ(home->goldCounterSprites, gold);
    EXPECT_EQ(home->currentFunctionLayer, home);
    expectHighlighted(0);
}

TEST_F(FunctionMenu, ATouchOnTheOpenFunctionsButtonIsClaimedAndChangesNothing) {
    stage.tap(button(3));
    engine::Layer* open = home->currentFunctionLayer;
    const std::size_t children = home->getChildrenCount();
    // A point off the screen. It stays if the touch is claimed above the spinner, and is
    // overwritten if the spinner's listener gets it.
    home->touchBeginPoint = Vec2(-1, -1);

    stage.touchDown(button(3));
    EXPECT_EQ(home->touchBeginPoint, Vec2(-1, -1));  // the spinner's listener below never saw it
    stage.touchUp(button(3));
    stage.frames(1);

    EXPECT_EQ(home->currentFunctionLayer, open);
    EXPECT_EQ(open->getParent(), home);
    EXPECT_EQ(home->getChildrenCount(), children);
    expectHighlighted(3);
}

TEST_F(FunctionMenu, ATouchOutsideTheButtonsIsLeftForTheSpinner) {
    // The middle of the screen, a point 60 below the centre line of the buttons, and one close to
    // the right edge.
    const Vec2 points[] = {{384, 683}, {384, home->visibleSize.height - 46 - 60}, {768 - 2, 300}};
    for (const Vec2& p : points) {
        home->touchBeginPoint = Vec2(-1, -1);
        stage.touchDown(p);
        EXPECT_EQ(home->touchBeginPoint, p);
        stage.touchUp(p);
    }
    EXPECT_EQ(home->currentFunctionLayer, home);
}

TEST_F(FunctionMenu, AnOpenFeatureScreenSwallowsTouchesBelowTheMenu) {
    stage.tap(button(4));
    stage.frames(1);
    home->touchBeginPoint = Vec2(-1, -1);
    // The same point reaches the spinner when no feature screen is open.
    stage.touchDown(Vec2(384, 683));
    EXPECT_EQ(home->touchBeginPoint, Vec2(-1, -1));
    stage.touchUp(Vec2(384, 683));
    // The menu above the screen still works.
    stage.tap(button(1));
    EXPECT_EQ(home->currentFunctionLayer->getTag(), 1);
}

TEST_F(FunctionMenu, AFeatureScreenMayCloseItselfFromItsOwnCallBack) {
    home->jumpToFunctionInterface(2);
    engine::Layer* boxes = home->currentFunctionLayer;
    // The box screen sends the player to the shop from one of its own handlers.
    boxes->scheduleOnce([this](float) { home->jumpToFunctionInterface(4); }, 0, "toShop");
    // The callback runs in these frames and makes Home remove the very layer that is running it,
    // so the layer has to outlive its removal until the callback returns.
    stage.frames(2);
    EXPECT_EQ(home->currentFunctionLayer->getTag(), 4);
    EXPECT_EQ(featureLayers(), 1u);
    expectHighlighted(4);
}

// Valid indexes are 0 to 4, so 5 and -1 are the nearest wrong ones on either side.
TEST_F(FunctionMenu, AnIndexOutsideTheMenuIsRefused) {
    home->jumpToFunctionInterface(5);
    home->jumpToFunctionInterface(-1);
    EXPECT_EQ(home->currentFunctionLayer, home);
    expectHighlighted(0);
    EXPECT_TRUE(stage.logged("jumpToFunctionInterface: no function 5"));
}

}  // namespace
