/*
 * Drives the upgrade screen with simulated touches and checks the state of its nodes: the picture
 * on entry, the drawer's travel, the choice of a model from the grid and the gold counter. The
 * fixture sets the gold and two models before each test body, and a test that needs other models
 * calls fix() before open() builds the screen. Touch points come from handle(), cellCentre() and
 * world(), which convert through the live layer. They shift as the drawer moves, so a point has to
 * be taken in the drawer state in which it is used.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Menu.h"
#include "UpgradeStage.h"

namespace {

using upgrade_tests::data;
using upgrade_tests::fix;

class UpgradeScreen : public upgrade_tests::UpgradeStage {
protected:
    float h() const { return screen->visibleSize.height; }
    engine::Sprite* picture(std::size_t cell) const {
        return dynamic_cast<engine::Sprite*>(screen->backpackEntries[cell].spinnerNode);
    }
    // True only while all three are visible, so a false result means that at least one of them is
    // hidden.
    bool controlsShown() const {
        return screen->upgradeButton->isVisible() && screen->upgradeProgress->isVisible() &&
               screen->progressBackground->isVisible();
    }
    // Moves in quarters with a frame after each: a drag of 150 passes 37.5, 75, 112.5 and 150. The
    // wait after the release lets the layer finish its travel. Both ends are world points fixed
    // before the call, so they do not follow the layer while it moves.
    void drag(engine::Vec2 from, engine::Vec2 to) {
        stage.touchDown(from);
        for (int i = 1; i <= 4; ++i) {
            stage.touchMove(from + (to - from) * (static_cast<float>(i) / 4));
            stage.frames(1);
        }
        stage.touchUp(to);
        stage.seconds(0.2f);
    }
};

TEST_F(UpgradeScreen, EntersWithTheMainSpinnerOnTheStandAndEveryModelInTheGrid) {
    fix({"10007", 1, 10008, true, false});
    open();
    EXPECT_EQ(stand(), "10002");
    EXPECT_EQ(screen->upgradeSpinner->getPosition(), engine::Vec2(384, h() / 2));
    EXPECT_EQ(shown(), "1.00k");
    // The coin comes first, then one sprite for each character of "1.00k", which makes six.
    ASSERT_EQ(screen->goldCounterSprites.size(), 6u);
    EXPECT_FLOAT_EQ(screen->goldCounterSprites[0]->getPositionY(), h() - 200);
    EXPECT_EQ(screen->drawerHandle->getName(), "up");
    EXPECT_FLOAT_EQ(percent(), 0);
    EXPECT_TRUE(screen->upgradeButton->isEnabled());
    EXPECT_FALSE(screen->upgradeBlockedMask->isVisible());
    EXPECT_FALSE(screen->newBadge->isVisible());

    const std::vector<SpinnerModel> catalogue = data()->getSpinnerAllInfoFromPlist();
    ASSERT_EQ(screen->backpackEntries.size(), catalogue.size());
    const float xs[] = {76, 228, 380, 532, 684};
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        SCOPED_TRACE(i);
        // Five columns, filled row by row. Cell 5 has column 5 % 5 = 0 and row 5 / 5 = 1, so it
        // sits at (76, 1330 - 140) = (76, 1190).
        const engine::Vec2 expected(xs[i % 5], 1330 - 140 * static_cast<float>(i / 5));
        EXPECT_EQ(picture(i)->getPosition(), expected);
        EXPECT_EQ(screen->backpackEntries[i].cellNode->getPosition(), expected);
        EXPECT_EQ(picture(i)->isVisible(), catalogue[i].isUnLocked);
        EXPECT_EQ(screen->backpackEntries[i].cellNode->getOpacity(), catalogue[i].isUnLocked ? 127 : 51);
        EXPECT_FLOAT_EQ(picture(i)->getScale(), 0.25f);
    }
    EXPECT_EQ(picture(5)->getPosition(), engine::Vec2(76, 1190));
    EXPECT_TRUE(picture(6)->isVisible());
}

TEST_F(UpgradeScreen, TheDrawerOpensAndClosesByTapAndByDrag) {
    open();
    stage.tap(handle());
    stage.seconds(0.2f);
    EXPECT_FLOAT_EQ(screen->getPositionY(), 400);
    EXPECT_EQ(screen->drawerHandle->getName(), "down");
    EXPECT_EQ(screen->drawerHandle->getFileName(), "res/mainInterFace/xiahua_02.png");
    EXPECT_FALSE(controlsShown());
    EXPECT_FALSE(screen->upgradeBlockedMask->isVisible());
    // The layer has risen by 400 while the spinner drops 250 within it, a net rise of 150.
    EXPECT_EQ(screen->upgradeSpinner->getPosition(), engine::Vec2(384, h() / 2 - 250));

    // While it is open the button's place does not start an upgrade.
    stage.touchDown(world({384, 180}));
    stage.seconds(1);
    stage.touchUp(world({384, 180}));
    EXPECT_FLOAT_EQ(percent(), 0);

    stage.tap(handle());
    stage.seconds(0.2f);
    EXPECT_FLOAT_EQ(screen->getPositionY(), 0);
    EXPECT_EQ(screen->drawerHandle->getName(), "up");
    EXPECT_TRUE(controlsShown());
    EXPECT_EQ(screen->upgradeSpinner->getPosition(), engine::Vec2(384, h() / 2));

    // A release partway completes the travel: 150 up ends at 400, and 100 down from there ends at
    // 0.
    drag(handle(), handle() + engine::Vec2(0, 150));
    EXPECT_FLOAT_EQ(screen->getPositionY(), 400);
    EXPECT_EQ(screen->drawerHandle->getName(), "down");
    drag(handle(), handle() - engine::Vec2(0, 100));
    EXPECT_FLOAT_EQ(screen->getPositionY(), 0);
    EXPECT_EQ(screen->drawerHandle->getName(), "up");
}

TEST_F(UpgradeScreen, ADraggedHandleStaysWithinTheDrawersTravel) {
    open();
    stage.touchDown(handle());
    stage.touchMove(handle() + engine::Vec2(30, 250));
    EXPECT_FLOAT_EQ(screen->getPositionY(), 250);
    EXPECT_FLOAT_EQ(screen->getPositionX(), 0);
    // handle() has already risen with the layer, so this point lies 250 + 700 = 950 above the
    // closed handle.
    stage.touchMove(handle() + engine::Vec2(0, 700));  // past the top: not applied
    EXPECT_FLOAT_EQ(screen->getPositionY(), 250);
    stage.touchUp(handle() + engine::Vec2(0, 700));
    stage.seconds(0.2f);
    EXPECT_FLOAT_EQ(screen->getPositionY(), 400);
}

TEST_F(UpgradeScreen, PickingFromTheGridChangesTheStandOnlyForAnotherOwnedModel) {
    fix({"10006", 1, 10007, true, false});
    // Level 5 with upgrade index 0 makes this the top model used in the last part of the test.
    fix({"10010", 5, 0, true, false});
    open();
    openDrawer();

    stage.tap(cellCentre(1));  // 10002, already on the stand
    EXPECT_EQ(stand(), "10002");
    EXPECT_FLOAT_EQ(picture(1)->getScale(), 0.25f);
    stage.tap(cellCentre(7));  // not owned
    EXPECT_EQ(stand(), "10002");

    stage.tap(cellCentre(5));
    EXPECT_EQ(stand(), "10006");
    EXPECT_EQ(screen->upgradeSpinner->getPosition(), engine::Vec2(384, h() / 2 - 200));
    EXPECT_FLOAT_EQ(picture(5)->getScale(), 0.3f);
    EXPECT_EQ(picture(5)->getLocalZOrder(), 3);

    // A top model: blocked, but the mask waits for the drawer to close.
    stage.tap(cellCentre(9));
    EXPECT_EQ(stand(), "10010");
    EXPECT_FLOAT_EQ(picture(5)->getScale(), 0.25f);
    EXPECT_EQ(picture(5)->getLocalZOrder(), 2);
    EXPECT_FLOAT_EQ(percent(), 100);
    EXPECT_FALSE(screen->upgradeButton->isEnabled());
    EXPECT_FALSE(screen->upgradeBlockedMask->isVisible());
    stage.tap(handle());
    stage.seconds(0.2f);
    EXPECT_TRUE(screen->upgradeBlockedMask->isVisible());
    EXPECT_EQ(screen->upgradeSpinner->getPosition(), engine::Vec2(384, h() / 2));
}

TEST_F(UpgradeScreen, ADragOverTheGridPicksNothing) {
    fix({"10006", 1, 10007, true, false});
    open();
    openDrawer();
    // The 40 units of travel are what make this a drag; a plain tap on the same cell would pick
    // 10006.
    drag(cellCentre(5), cellCentre(5) + engine::Vec2(40, 0));
    EXPECT_EQ(stand(), "10002");
}

TEST_F(UpgradeScreen, GoldAddedToTheStoreReachesTheCounterWithinTwoSecondsButALossDoesNot) {
    open();
    data()->setAllSpinnerGold(1500);
    // Just over two seconds, so that the update falls inside the wait.
    stage.seconds(2.05f);
    EXPECT_EQ(shown(), "1.50k");
    data()->setAllSpinnerGold(200);
    stage.seconds(2.05f);
    EXPECT_EQ(shown(), "1.50k");
}

TEST_F(UpgradeScreen, NoTouchReachesTheHomeScreenBelow) {
    open();
    const int touchMode = home->touchMode;
    stage.swipe(world({600, 700}), world({100, 700}), 0.2f);
    EXPECT_EQ(home->touchMode, touchMode);
    EXPECT_FLOAT_EQ(home->mainSpinner->getRotation(), 0);
    // The extra second would reveal a spin that began only after the finger was lifted.
    stage.seconds(1);
    EXPECT_FLOAT_EQ(home->mainSpinner->getRotation(), 0);
}

}  // namespace
