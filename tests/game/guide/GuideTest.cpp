#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/actions/RotateBy.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/base/View.h"
#include "engine/render/Renderer.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/boxes/OpenBoxLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "screens/settings/SetUpLayer.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"

namespace {

using engine::Vec2;

DataHandle* data() { return DataHandle::getInstance(); }

// The screen a step points into, opened as the steps before it would have.
enum class Screen { Home, Boxes, Prizes, Upgrade, UpgradeDone, Backpack };

/// A new game's Home screen, with a layer just under the guide that takes every touch the
/// guide lets through.
class Guide : public ::testing::Test {
protected:
    void SetUp() override {
        dynamic_cast<Public_Desktop*>(Public_universal::getInstance())->setNetwork(false);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        h = home->visibleSize.height;
        probe = engine::LayerColor::create(engine::Color4B{0, 0, 0, 0});
        home->addChild(probe.get(), 34);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++reached;
            return true;
        };
        engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, probe.get());
    }

    // True when a tap at `p` (design coordinates) got past the guide.
    bool passes(Vec2 p) {
        const int before = reached;
        stage.tap(p);
        return reached > before;
    }
    // Opens the screen a step points into, as the steps before it would have.
    void open(Screen screen) {
        if (screen == Screen::Home) return;
        if (screen == Screen::Backpack) {
            // Spinner 10002 waits in the strip, as after the upgrade.
            data()->setSpinnerInfoToPlist("10002", "SpinnerIsUnLocked", true);
            home->addOrRefreshBackpacks();
            return;
        }
        if (screen == Screen::Upgrade) {
            home->jumpToFunctionInterface(1);
            return;
        }
        if (screen == Screen::UpgradeDone) {
            home->jumpToFunctionInterface(1);
            home->openGuide(7);
            return;
        }
        data()->setCurrentBoxNum(1);
        home->jumpToFunctionInterface(2);
        home->openGuide(3);
        stage.frames(2);
        if (screen != Screen::Prizes) return;
        // The box-opening screen starts step 4 by itself.
        home->currentFunctionLayer->addChild(OpenBoxLayer::create(), 10);
        stage.seconds(0.6f);
    }
    // For touches that must reach what lies under the guide: the dialogs, the slots.
    void removeProbe() { probe->removeFromParent(); }
    std::size_t dialogs() const {
        std::size_t n = 0;
        for (engine::Node* child : home->getChildren()) n += dynamic_cast<PopupLayer*>(child) != nullptr;
        return n;
    }

    testing_support::GameStage stage;
    Home* home = nullptr;
    float h = 0;
    engine::RefPtr<engine::LayerColor> probe;
    int reached = 0;
};

struct StepTouches {
    int step;
    Screen screen;
    std::vector<Vec2> through;  // design points, for H = 1366 with the drawer closed
    std::vector<Vec2> blocked;
};

void PrintTo(const StepTouches& c, std::ostream* out) { *out << "step " << c.step; }

class GuideSteps : public Guide, public ::testing::WithParamInterface<StepTouches> {};

// Each step lets through exactly the touches on the thing it points at; a touch that went
// through but did not reach the thing (the probe took it) leaves the step as it is.
TEST_P(GuideSteps, LetThroughOnlyTheirPlace) {
    const StepTouches& c = GetParam();
    open(c.screen);
    if (home->guideStep != c.step) home->openGuide(c.step);
    stage.frames(12);
    ASSERT_EQ(home->guideStep, c.step);
    for (Vec2 p : c.blocked) EXPECT_FALSE(passes(p)) << p.x << ", " << p.y;
    for (Vec2 p : c.through) EXPECT_TRUE(passes(p)) << p.x << ", " << p.y;
    stage.frames(2);
    EXPECT_EQ(home->guideStep, c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GuideSteps,
    ::testing::Values(
        // The spinner area plays; the settings button and the function menu do not.
        StepTouches{0, Screen::Home, {{384, 683}, {20, 160}, {748, 940}}, {{40, 1166}, {230.4f, 1320}, {384, 100}, {384, 960}}},
        StepTouches{1, Screen::Home, {}, {{384, 683}, {40, 1166}, {100, 250}}},
        // Only function button 2 (the boxes), edge to edge; button 1 is held back.
        StepTouches{2, Screen::Home, {{384, 1320}, {309.2f, 1300}, {458.8f, 1300}},
                    {{230.4f, 1320}, {537.6f, 1320}, {384, 683}, {308.8f, 1300}, {459.4f, 1300}}},
        StepTouches{3, Screen::Boxes, {{384, 783}}, {{100, 783}, {384, 1320}}},
        StepTouches{4, Screen::Prizes, {{384, 293}}, {{384, 683}, {100, 293}, {384, 299}}},
        StepTouches{5, Screen::Home, {{230.4f, 1320}}, {{384, 1320}, {76.8f, 1320}, {155.2f, 1320}}},
        StepTouches{6, Screen::Upgrade, {{384, 180}}, {{384, 683}, {100, 180}}},
        StepTouches{7, Screen::UpgradeDone, {{76.8f, 1320}}, {{230.4f, 1320}, {384, 683}, {1, 1320}}},
        StepTouches{8, Screen::Home, {{384, 683}}, {{40, 1166}, {76.8f, 1320}}},
        StepTouches{9, Screen::Home, {{76.8f, 50}}, {{230.4f, 50}, {384, 683}, {3, 50}}},
        // Only the spinners of the opened drawer's strip, which lies in the bottom 400 once the
        // layer has risen.
        StepTouches{11, Screen::Backpack, {{228, 324}}, {{384, 900}, {76.8f, 450}, {228, 410}}},
        StepTouches{13, Screen::Home, {}, {{384, 683}, {380, 300}, {384, 1320}}}));

TEST_F(Guide, StepZeroEndsItsDarkeningAtTheFirstGoldAndShowsTheGiftAtSix) {
    ASSERT_NE(home->guideLayer, nullptr);
    data()->setAllSpinnerGold(1);
    stage.frames(8);
    // The darkening goes; only swipes of the spinner go through until the gift.
    ASSERT_NE(home->guideLayer, nullptr);
    for (engine::Node* child : home->guideLayer->getChildren())
        EXPECT_FALSE(dynamic_cast<engine::ClippingNode*>(child) && child->isVisible());
    EXPECT_TRUE(passes({384, 683}));
    EXPECT_FALSE(passes({40, 1166}));
    EXPECT_FALSE(passes({384, 1320}));
    data()->setAllSpinnerGold(6);
    stage.frames(8);
    ASSERT_NE(home->guideLayer, nullptr);
    // Step 1: everything is held but the gift, which leaves exactly one box.
    data()->setCurrentBoxNum(7);
    engine::RefPtr<engine::Layer> step1 = home->guideLayer;
    EXPECT_FALSE(passes({384, 683}));
    stage.tap(Vec2(500, 250));
    EXPECT_EQ(data()->getCurrentBoxNum(), 1);
    EXPECT_NE(home->guideLayer, step1.get());
}

// Stopped short of 6 gold, the spinner needs another swipe: the pointer shows it again.
TEST_F(Guide, StepZerosPointerShowsAgainWhileTheSpinnerStandsStill) {
    engine::Node* pointer = nullptr;
    for (engine::Node* child : home->guideLayer->getChildren())
        if (dynamic_cast<engine::Armature*>(child)) pointer = child;
    ASSERT_NE(pointer, nullptr);
    data()->setAllSpinnerGold(3);
    home->mainSpinner->runAction(engine::RotateBy::create(2, 700));
    stage.frames(30);
    EXPECT_FALSE(pointer->isVisible());
    stage.seconds(2);
    EXPECT_TRUE(pointer->isVisible());
    EXPECT_EQ(home->guideStep, 0);
}

TEST_F(Guide, StepEightWaitsForA101GoldAndThenOffersSlotZero) {
    home->openGuide(8);
    engine::RefPtr<engine::Layer> step8 = home->guideLayer;
    data()->setAllSpinnerGold(95);
    stage.frames(30);
    EXPECT_EQ(home->guideLayer, step8.get());
    EXPECT_FALSE(data()->getCardslotInfoFromPlist()[0].isCanUnLocked);
    data()->setAllSpinnerGold(101);
    stage.frames(8);
    EXPECT_NE(home->guideLayer, step8.get());
    EXPECT_TRUE(data()->getCardslotInfoFromPlist()[0].isCanUnLocked);
    // Step 9: the tap on slot 0 goes through, and the slot's own handling opens step 10.
    removeProbe();
    engine::RefPtr<engine::Layer> step9 = home->guideLayer;
    stage.tap(home->cardSlots[0].cellNode->getPosition() + home->getPosition());
    EXPECT_NE(home->guideLayer, step9.get());
    EXPECT_EQ(dialogs(), 1u);
}

TEST_F(Guide, StepTenCanOnlyBeAnsweredYesWhichBuysSlotZeroFor100) {
    data()->setAllSpinnerGold(150);
    data()->setCardslotInfoToPlist(0, "isCanUnLocked", true);
    home->addOrRefreshSlots();
    home->openGuide(10);
    removeProbe();
    ASSERT_EQ(dialogs(), 1u);
    stage.tap(Vec2(526, h / 2 - 100));  // No
    EXPECT_EQ(dialogs(), 1u);
    EXPECT_EQ(data()->getAllSpinnerGold(), 150);
    stage.tap(Vec2(242, h / 2 - 100));  // Yes
    EXPECT_EQ(dialogs(), 0u);
    EXPECT_EQ(data()->getAllSpinnerGold(), 50);
    const CardslotDataHandle slot = data()->getCardslotInfoFromPlist()[0];
    EXPECT_TRUE(slot.isSlotUnLocked);
    EXPECT_FALSE(slot.isCanUnLocked);
    // Step 11 opens the drawer.
    stage.frames(12);
    EXPECT_FLOAT_EQ(home->getPositionY(), home->visibleOrigin.y + 400);
    EXPECT_EQ(home->drawerHandle->getName(), "down");
}

TEST_F(Guide, ASpinnerInSlotZeroEndsStepElevenAndTheLooksEndTheGuide) {
    data()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
    home->addOrRefreshSlots();
    home->openGuide(11);
    stage.frames(12);
    engine::RefPtr<engine::Layer> step11 = home->guideLayer;
    // The player drags spinner 10001's twin from the strip: here the slot is filled directly.
    data()->setCardslotInfoToPlist(0, "currentSlotSpinnerId", "10001");
    data()->setCardslotInfoToPlist(0, "isSlotEmpty", false);
    home->addOrRefreshSlots();
    stage.frames(8);
    ASSERT_NE(home->guideLayer, step11.get());
    stage.frames(12);
    EXPECT_FLOAT_EQ(home->getPositionY(), home->visibleOrigin.y);
    EXPECT_EQ(home->drawerHandle->getName(), "up");
    // Step 12: any touch moves on to the look at the backpack, which ends the guide by itself.
    EXPECT_FALSE(passes({384, 683}));
    EXPECT_FALSE(data()->getIsGuideFinish());
    stage.seconds(3.5f);
    EXPECT_TRUE(data()->getIsGuideFinish());
    EXPECT_FLOAT_EQ(home->getPositionY(), home->visibleOrigin.y);
    EXPECT_EQ(home->drawerHandle->getName(), "up");
    EXPECT_FALSE(passes({384, 683}) && home->guideLayer == nullptr);
}

// A screen left open over the Home screen (settings, a feature screen built before the gift)
// would take the touches of the step; the guide closes it when such a step starts.
TEST_F(Guide, AStepOnTheHomeScreenClosesTheScreensLeftOverIt) {
    removeProbe();
    home->jumpToFunctionInterface(2);
    home->addChild(SetUpLayer::create(), 35);
    stage.frames(2);
    home->openGuide(1);
    stage.frames(2);
    EXPECT_EQ(home->currentFunctionLayer, home);
    for (engine::Node* child : home->getChildren()) EXPECT_EQ(dynamic_cast<SetUpLayer*>(child), nullptr);
    // The gift, then Boxes: the box screen is built afresh, with the gift's box to open.
    stage.tap(Vec2(500, 250));
    stage.tap(Vec2(384, h - 46));
    stage.frames(2);
    EXPECT_EQ(home->guideStep, 3);
    const auto* boxes = dynamic_cast<kaixiangLayer*>(home->currentFunctionLayer);
    ASSERT_NE(boxes, nullptr);
    EXPECT_TRUE(boxes->canOpenBox);
}

// A touch while step 12 closes the drawer starts the look at the backpack from there; the
// guide still ends with the drawer closed.
TEST_F(Guide, ATouchDuringStepTwelvesMoveStillEndsWithTheDrawerClosed) {
    data()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
    home->addOrRefreshSlots();
    home->openGuide(11);
    stage.frames(12);
    home->openGuide(12);
    stage.frames(3);
    EXPECT_FALSE(passes({384, 683}));
    EXPECT_EQ(home->guideStep, 13);
    stage.seconds(4);
    EXPECT_TRUE(data()->getIsGuideFinish());
    EXPECT_FLOAT_EQ(home->getPositionY(), home->visibleOrigin.y);
    EXPECT_FLOAT_EQ(home->mainSpinner->getPositionY(), h / 2);
    EXPECT_EQ(home->drawerHandle->getName(), "up");
}

TEST_F(Guide, AGuideLeftInStepElevenStartsAgainFromAFreshGame) {
    data()->setAllSpinnerGold(50);
    data()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
    home->openGuide(11);
    stage.frames(12);
    // The app is closed and started again.
    home = stage.startHome();
    stage.frames(1);
    EXPECT_EQ(data()->getAllSpinnerGold(), 0);
    EXPECT_FALSE(data()->getCardslotInfoFromPlist()[0].isSlotUnLocked);
    ASSERT_NE(home->guideLayer, nullptr);
    EXPECT_FLOAT_EQ(home->getPositionY(), home->visibleOrigin.y);
}

TEST_F(Guide, AfterTheLastStepTheNextStartAsksForTheOfflinePayoutAtOnce) {
    home->openGuide(14);
    EXPECT_TRUE(data()->getIsGuideFinish());
    // Armed without paying now: the foreground payout and the gift timer only.
    EXPECT_FALSE(stage.logged("未连接网络"));
    stage.clearLog();
    home = stage.startHome();
    stage.frames(2);
    EXPECT_EQ(home->guideLayer, nullptr);
    EXPECT_TRUE(stage.logged("未连接网络"));
}

}  // namespace

namespace {

std::uint32_t pixel(engine::Vec2 design) {
    auto* director = engine::Director::getInstance();
    const engine::Vec2 p = director->getView()->designToFrame(design);
    return director->getRenderer().framePixel(static_cast<int>(p.x), static_cast<int>(p.y));
}

int brightness(std::uint32_t argb) { return static_cast<int>(((argb >> 16) & 255) + ((argb >> 8) & 255) + (argb & 255)); }

}  // namespace

// Step 4's hole lights the whole OK button, corners included.
TEST_F(Guide, StepFourLightsTheWholeOkButton) {
    removeProbe();
    open(Screen::Prizes);
    ASSERT_EQ(home->guideStep, 4);
    auto& renderer = engine::Director::getInstance()->getRenderer();
    const std::vector<Vec2> corners = {{239, h / 2 - 485}, {529, h / 2 - 485}, {239, h / 2 - 395}, {529, h / 2 - 395}};
    std::vector<int> plain;
    home->guideLayer->setVisible(false);
    renderer.render(*engine::Director::getInstance()->getRunningScene());
    for (Vec2 p : corners) plain.push_back(brightness(pixel(p)));
    home->guideLayer->setVisible(true);
    renderer.render(*engine::Director::getInstance()->getRunningScene());
    for (std::size_t i = 0; i < corners.size(); ++i)
        EXPECT_NEAR(brightness(pixel(corners[i])), plain[i], 6) << corners[i].x << ", " << corners[i].y;
}

struct HoleCase {
    int step;
    Vec2 inHole;  // for H = 1366
};

void PrintTo(const HoleCase& c, std::ostream* out) { *out << "step " << c.step; }

class GuideHoles : public Guide, public ::testing::WithParamInterface<HoleCase> {};

// The darkening covers the screen but for the hole over the thing to touch.
TEST_P(GuideHoles, TheScreenIsDarkenedButForTheHole) {
    const HoleCase& c = GetParam();
    removeProbe();
    if (c.step != 0) home->openGuide(c.step);
    // The pointer stands over the hole.
    for (engine::Node* child : home->guideLayer->getChildren())
        if (dynamic_cast<engine::Armature*>(child)) child->setVisible(false);
    auto& renderer = engine::Director::getInstance()->getRenderer();
    const engine::Vec2 outside(100, 1000);
    home->guideLayer->setVisible(false);
    renderer.render(*engine::Director::getInstance()->getRunningScene());
    const int plainOutside = brightness(pixel(outside));
    const int plainHole = brightness(pixel(c.inHole));
    home->guideLayer->setVisible(true);
    renderer.render(*engine::Director::getInstance()->getRunningScene());
    EXPECT_LT(brightness(pixel(outside)), plainOutside * 3 / 4);
    EXPECT_NEAR(brightness(pixel(c.inHole)), plainHole, 6);
}

INSTANTIATE_TEST_SUITE_P(Table, GuideHoles,
                         ::testing::Values(HoleCase{0, {200, 683}}, HoleCase{1, {455, 250}}, HoleCase{2, {320, 1320}},
                                           HoleCase{9, {60, 50}}, HoleCase{12, {698, 1121}}));

namespace {

// On a tall phone step 0's pointer keeps its place under the spinner, where the swipe begins.
TEST(GuideOnATallPhone, StepZerosPointerStandsUnderTheSpinner) {
    testing_support::GameStage stage(engine::Size(1080, 2340));
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->mainSpinner, nullptr);
    engine::Node* pointer = nullptr;
    for (engine::Node* child : home->guideLayer->getChildren())
        if (dynamic_cast<engine::Armature*>(child)) pointer = child;
    ASSERT_NE(pointer, nullptr);
    EXPECT_GT(home->visibleSize.height, 1600);
    EXPECT_FLOAT_EQ(pointer->getPositionX(), 384);
    EXPECT_FLOAT_EQ(home->mainSpinner->getPositionY() - pointer->getPositionY(), 683 - 320);
}

// On a tablet's crop the settings and prop buttons lie inside the spinner area; step 0 still
// lets only the spinner be touched.
TEST(GuideOnATablet, StepZeroKeepsTheButtonsInTheSpinnerAreaBlocked) {
    testing_support::GameStage stage(engine::Size(768, 1024));
    Home* home = stage.startHome();
    ASSERT_NE(home, nullptr);
    const float h = home->visibleSize.height;
    const Vec2 lift = home->getPosition();
    ASSERT_TRUE(home->spinnerTouchArea().containsPoint(Vec2(40, h - 200)));
    data()->setCurrentAutoSpeedPropNum(1);
    data()->setCurrentGoldPropNum(1);
    for (const Vec2 p : {Vec2(40, h - 200), Vec2(698, h - 180), Vec2(698, h - 300)}) {
        stage.tap(p + lift);
        stage.frames(2);
        for (engine::Node* child : home->getChildren()) EXPECT_EQ(dynamic_cast<SetUpLayer*>(child), nullptr);
    }
    EXPECT_EQ(data()->getCurrentAutoSpeedPropNum(), 1);
    EXPECT_EQ(data()->getCurrentGoldPropNum(), 1);
    EXPECT_EQ(home->guideStep, 0);
}

}  // namespace
