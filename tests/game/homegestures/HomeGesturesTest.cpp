/*
 * Drives a Home screen with simulated touches and checks what each gesture leaves behind, both in
 * the stored tables and in the nodes on screen. The shared fixture arranges the tables first and
 * builds the screen from them, so a test begins from a known set of slots and spinners. Drag tests
 * open the drawer, move a spinner between strip, slots and main place, and compare the result with
 * an expected arrangement. Drawer tests follow the layer, the handle and the spinner through a
 * move. Points are computed in world coordinates when asked for, because the open drawer lifts the
 * whole layer by 400.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"

namespace {

using engine::Vec2;

DataHandle* data() { return DataHandle::getInstance(); }

// Writes both sides of one fact: the slot names the spinner, and the spinner is marked as used.
// The two must agree, because a spinner in use is hidden in the strip and counted in
// Arrangement::used. It does not unlock the spinner; arrangeSlots does that beforehand.
void putInSlot(int slot, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
    data()->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
    data()->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", spinnerId);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUsed", true);
}

// Slots: 0 holds 10002, 1 holds 10003, 2 unlocked and empty, 3 unlockable, 4 locked. The main
// spinner is 10001; 10002 to 10008 are owned, so cells 3 to 7 show in the strip.
void arrangeSlots() {
    // Without this the drawer handle ignores touches, and no test here could open the strip.
    data()->setIsGuideFinish(true);
    for (int n = 10002; n <= 10008; ++n) data()->setSpinnerInfoToPlist(std::to_string(n), "SpinnerIsUnLocked", true);
    putInSlot(0, "10002");
    putInSlot(1, "10003");
    data()->setCardslotInfoToPlist(2, "isSlotUnLocked", true);
    data()->setCardslotInfoToPlist(3, "isCanUnLocked", true);
}

/// What the stored tables say about the slots and the spinners in play.
struct Arrangement {
    // Index is the slot number; an empty string stands for a slot without a spinner.
    std::vector<std::string> slotIds;
    std::vector<bool> slotEmpty;
    // Ids in the order of the spinner table, not in the order of use. The main spinner counts as
    // used too.
    std::vector<std::string> used;
    std::string main;

    // Compares member by member, so the order of the used ids matters as well.
    bool operator==(const Arrangement&) const = default;
};

// Lets a failed comparison print readable text. kStart comes out as "slots [10002] [10003] [
// empty] [ empty] [ empty] used 10001 10002 10003 main 10001". Both slot vectors must have the
// same length.
std::ostream& operator<<(std::ostream& out, const Arrangement& a) {
    out << "slots";
    for (std::size_t i = 0; i < a.slotIds.size(); ++i) out << " [" << a.slotIds[i] << (a.slotEmpty[i] ? " empty]" : "]");
    out << " used";
    for (const auto& id : a.used) out << " " << id;
    return out << " main " << a.main;
}

// Takes its snapshot through DataHandle and never looks at the screen's nodes, so a drop that
// changed just the picture would not pass for a stored one.
Arrangement stored() {
    Arrangement a;
    for (const CardslotDataHandle& slot : data()->getCardslotInfoFromPlist()) {
        a.slotIds.push_back(slot.currentSlotSpinnerId);
        a.slotEmpty.push_back(slot.isSlotEmpty);
    }
    for (const SpinnerModel& model : data()->getSpinnerAllInfoFromPlist()) {
        if (model.isUsed) a.used.push_back(std::to_string(model.spinnerIndex));
    }
    a.main = data()->getCurrentSpinnerId();
    return a;
}

// The arrangement arrangeSlots leaves. SetUp asserts it, so a change to one needs the same change
// to the other. Drops that must have no effect expect this value again.
const Arrangement kStart{{"10002", "10003", "", "", ""}, {false, false, true, true, true}, {"10001", "10002", "10003"}, "10001"};

// Drop targets: a slot index, or one of these.
constexpr int kOnMainSpinner = -1;
// Negative, so that target() can tell these places from slot indices, which start at 0.
constexpr int kOnTheStrip = -2;
constexpr int kOnNothing = -3;

/// A Home screen past the guide, without a network, so that no request leaves the machine.
class Gestures : public ::testing::Test {
protected:
    // The order matters: the tables have to be arranged before startHome, since the screen is
    // built from them.
    void SetUp() override {
        dynamic_cast<Public_Desktop*>(Public_universal::getInstance())->setNetwork(false);
        arrangeSlots();
        // Runs after arrangeSlots, so it can override the standard arrangement, and before the
        // screen exists, so the screen is built with the change.
        if (before) before();
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        // A fixture with its own preparation may differ from kStart, so the check holds just for
        // the plain one.
        if (!before) {
            ASSERT_EQ(stored(), kStart);
        }
    }

    // World point of a point of the Home layer.
    Vec2 world(Vec2 homePoint) const { return homePoint + home->getPosition(); }
    // Slot nodes are placed in the layer's coordinates. Adding the layer's position keeps the
    // point right with the drawer open, when the layer stands at y = 400.
    Vec2 slotCentre(int slot) const { return world(home->cardSlots[static_cast<std::size_t>(slot)].cellNode->getPosition()); }
    // Cells lie inside the scroll view and not directly in the layer, so the conversion goes
    // through the cell's own parent.
    Vec2 cellCentre(int cell) const {
        const engine::Node* node = home->backpackEntries[static_cast<std::size_t>(cell)].spinnerNode;
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }
    Vec2 mainCentre() const { return world(home->mainSpinner->getPosition()); }
    // Call it after the drawer has opened: the point is fixed at the moment of the call.
    // kOnNothing, for instance, is (60, 1100) in the closed layer but (60, 1500) in the world once
    // it has risen.
    Vec2 target(int what) const {
        if (what >= 0) return slotCentre(what);
        if (what == kOnMainSpinner) return mainCentre();
        if (what == kOnTheStrip) return cellCentre(20);
        return world(Vec2(60, 1100));  // kOnNothing
    }

    // Expects a closed drawer, as the handle is at y = 113 only then. The move takes six frames,
    // so ten are enough for it to end and for the handle to get its new name.
    void openDrawer() {
        stage.tap(Vec2(384, 113));
        stage.frames(10);
        ASSERT_EQ(home->drawerHandle->getName(), "down");
    }
    // Down, two moves, up: a drag, not a tap.
    void drag(Vec2 from, Vec2 to) {
        stage.touchDown(from);
        stage.frames(1);
        stage.touchMove(from + (to - from) * 0.5f);
        stage.frames(1);
        stage.touchMove(to);
        stage.frames(1);
        stage.touchUp(to);
        stage.frames(1);
    }
    // Tells the node's own visible flag, not whether the cell is within the screen. The flag is
    // off while the spinner is in play or being dragged.
    bool cellShown(int cell) const { return home->backpackEntries[static_cast<std::size_t>(cell)].spinnerNode->isVisible(); }
    // An empty slot has a null spinnerNode; the cast then gives null and the result is "", which
    // matches the empty id in the stored tables.
    std::string slotSpinnerPicture(int slot) const {
        auto* sprite = dynamic_cast<engine::Sprite*>(home->cardSlots[static_cast<std::size_t>(slot)].spinnerNode);
        return sprite ? sprite->getFileName() : "";
    }
    static std::string picture(const std::string& id) { return data()->getSpinnerInfoFromPlist(id, "SpinnerPrefer").asString(); }

    // Must be set in the constructor of a derived fixture, since SetUp reads it.
    std::function<void()> before;
    testing_support::GameStage stage;
    Home* home = nullptr;
};

// Cell k of the strip stands for spinner 10001 + k.
constexpr int kCell10002 = 1;
// 10004 - 10001 = 3. It is the first owned spinner that is neither in a slot nor the main one, so
// its cell is visible at the start.
constexpr int kCell10004 = 3;

TEST_F(Gestures, BackpackSpinnerOntoAnOccupiedSlotReplacesItAndSendsTheOldOneBack) {
    openDrawer();
    ASSERT_TRUE(cellShown(kCell10004));
    ASSERT_FALSE(cellShown(kCell10002));
    stage.touchDown(cellCentre(kCell10004));
    // touchMode tells what the touch took hold of: 2 for the drawer handle, 3 for a strip spinner,
    // 4 for a slot spinner, and 0 when it took nothing.
    EXPECT_EQ(home->touchMode, 3);
    ASSERT_NE(home->draggedSprite, nullptr);
    EXPECT_EQ(home->draggedSprite->getName(), "10004");
    // The dragged sprite carries the spinner's id as its name and the cell's index as its tag.
    EXPECT_EQ(home->draggedSprite->getTag(), kCell10004);
    EXPECT_FALSE(cellShown(kCell10004));
    // The strip is switched off during the drag, so the same finger does not scroll it as well.
    EXPECT_FALSE(home->backpackScrollView->isEnabled());
    stage.touchMove(slotCentre(0) + Vec2(0, 200));
    stage.touchMove(slotCentre(0));
    stage.touchUp(slotCentre(0));

    // 10002 drops out of the used ids and 10004 joins them at the end, because the list follows
    // the table.
    EXPECT_EQ(stored(), (Arrangement{{"10004", "10003", "", "", ""},
                                     {false, false, true, true, true},
                                     {"10001", "10003", "10004"},
                                     "10001"}));
    EXPECT_TRUE(stage.logged("触发卡槽切换"));
    EXPECT_TRUE(cellShown(kCell10002));
    EXPECT_FALSE(cellShown(kCell10004));
    EXPECT_EQ(home->draggedSprite, nullptr);
    EXPECT_EQ(slotSpinnerPicture(0), picture("10004"));
}

struct BackpackDrop {
    // Becomes part of the test's name, so it must be unique within its table and made of letters,
    // digits and underscores.
    const char* name;
    int target;
    Arrangement after;
    bool cellShownAfter;
};

void PrintTo(const BackpackDrop& c, std::ostream* out) { *out << c.name; }

class BackpackDrops : public Gestures, public ::testing::WithParamInterface<BackpackDrop> {};

TEST_P(BackpackDrops, WriteWhatTheDropMeans) {
    const BackpackDrop& c = GetParam();
    openDrawer();
    // 10004 is dragged in each case; the arguments are evaluated here, with the drawer already
    // open.
    drag(cellCentre(kCell10004), target(c.target));
    EXPECT_EQ(stored(), c.after) << c.name;
    EXPECT_EQ(cellShown(kCell10004), c.cellShownAfter) << c.name;
    EXPECT_EQ(home->draggedSprite, nullptr);
    // The node on screen must agree with the stored main spinner, also when the drop changed
    // nothing.
    EXPECT_EQ(home->mainSpinner->getName(), c.after.main);
}

// A drop on an empty slot adds 10004 to the used ids, while one on the main spinner puts it in
// place of 10001. Slots that are not unlocked and empty ground leave kStart, and the cell shows
// its picture again.
INSTANTIATE_TEST_SUITE_P(
    Targets, BackpackDrops,
    ::testing::Values(
        BackpackDrop{"empty_slot", 2,
                     {{"10002", "10003", "10004", "", ""}, {false, false, false, true, true}, {"10001", "10002", "10003", "10004"}, "10001"},
                     false},
        BackpackDrop{"unlockable_slot", 3, kStart, true},
        BackpackDrop{"locked_slot", 4, kStart, true},
        BackpackDrop{"main_spinner", kOnMainSpinner,
                     {{"10002", "10003", "", "", ""}, {false, false, true, true, true}, {"10002", "10003", "10004"}, "10004"},
                     false},
        BackpackDrop{"nothing", kOnNothing, kStart, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gestures, TheOldMainSpinnerReturnsToTheStripWhenReplacedFromTheBackpack) {
    openDrawer();
    // Cell 0 stands for 10001, hidden for as long as that is the main spinner.
    ASSERT_FALSE(cellShown(0));
    drag(cellCentre(kCell10004), mainCentre());
    EXPECT_TRUE(cellShown(0));
    EXPECT_EQ(home->mainSpinner->getTag(), kCell10004);
    EXPECT_EQ(home->mainSpinner->getFileName(), picture("10004"));
}

TEST_F(Gestures, ATapOnABackpackSpinnerPutsThePictureBack) {
    openDrawer();
    stage.tap(cellCentre(kCell10004));
    EXPECT_EQ(home->draggedSprite, nullptr);
    EXPECT_TRUE(cellShown(kCell10004));
    EXPECT_EQ(stored(), kStart);
}

// Being within the cell's square is not enough to start a drag. The offset of 60 is less than the
// half side of 62.5, yet the point lies about 85 from the centre.
TEST_F(Gestures, ATransparentCornerOfABackpackCellStartsNoDrag) {
    openDrawer();
    // Inside the 125-unit square, outside the round spinner picture.
    stage.touchDown(cellCentre(kCell10004) + Vec2(-60, 60));
    EXPECT_EQ(home->touchMode, 0);
    EXPECT_EQ(home->draggedSprite, nullptr);
    EXPECT_TRUE(cellShown(kCell10004));
    EXPECT_TRUE(home->backpackScrollView->isEnabled());
    stage.touchUp(cellCentre(kCell10004) + Vec2(-60, 60));
}

struct SlotDrop {
    const char* name;
    int target;
    Arrangement after;
};

void PrintTo(const SlotDrop& c, std::ostream* out) { *out << c.name; }

class SlotDrops : public Gestures, public ::testing::WithParamInterface<SlotDrop> {};

TEST_P(SlotDrops, WriteWhatTheDropMeans) {
    const SlotDrop& c = GetParam();
    openDrawer();
    // Slot 0 holds 10002, so that is the spinner moved in each case.
    drag(slotCentre(0), target(c.target));
    EXPECT_EQ(stored(), c.after) << c.name;
    EXPECT_EQ(home->draggedSprite, nullptr);
    EXPECT_EQ(home->mainSpinner->getName(), c.after.main);
    // The rebuilt row shows each stored spinner in its slot.
    for (int slot = 0; slot < 5; ++slot) {
        const std::string& id = c.after.slotIds[static_cast<std::size_t>(slot)];
        EXPECT_EQ(slotSpinnerPicture(slot), id.empty() ? "" : picture(id)) << c.name << " slot " << slot;
    }
}

// Between two slots, or between a slot and the main place, the spinners change places and the used
// ids stay the same. So 10001 lands in slot 0 when 10002 becomes the main spinner, whereas a strip
// spinner sends it back to the strip. Dropping on the strip takes 10002 out of use.
INSTANTIATE_TEST_SUITE_P(
    Targets, SlotDrops,
    ::testing::Values(
        SlotDrop{"swap", 1, {{"10003", "10002", "", "", ""}, {false, false, true, true, true}, {"10001", "10002", "10003"}, "10001"}},
        SlotDrop{"move", 2, {{"", "10003", "10002", "", ""}, {true, false, false, true, true}, {"10001", "10002", "10003"}, "10001"}},
        SlotDrop{"own_slot", 0, kStart},
        SlotDrop{"locked", 4, kStart},
        SlotDrop{"unlockable", 3, kStart},
        SlotDrop{"nothing", kOnNothing, kStart},
        SlotDrop{"main_spinner", kOnMainSpinner,
                 {{"10001", "10003", "", "", ""}, {false, false, true, true, true}, {"10001", "10002", "10003"}, "10002"}},
        SlotDrop{"backpack", kOnTheStrip, {{"", "10003", "", "", ""}, {true, false, true, true, true}, {"10001", "10003"}, "10001"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gestures, ATapOnASlotSpinnerShowsItInItsSlotAgain) {
    openDrawer();
    stage.touchDown(slotCentre(1));
    EXPECT_EQ(home->touchMode, 4);
    EXPECT_FALSE(home->cardSlots[1].spinnerNode->isVisible());
    stage.touchUp(slotCentre(1));
    EXPECT_EQ(home->draggedSprite, nullptr);
    // Read through cardSlots again after the release, rather than through a pointer kept from
    // before, since the row of slots can be rebuilt.
    ASSERT_NE(home->cardSlots[1].spinnerNode, nullptr);
    EXPECT_TRUE(home->cardSlots[1].spinnerNode->isVisible());
    EXPECT_EQ(stored(), kStart);
}

TEST_F(Gestures, ASlotSpinnerDroppedOnTheStripShowsInItsCellAgain) {
    openDrawer();
    ASSERT_FALSE(cellShown(kCell10002));
    // The drop point is over cell 20, but the spinner reappears in its own cell, number 1.
    drag(slotCentre(0), cellCentre(20));
    EXPECT_TRUE(cellShown(kCell10002));
    EXPECT_EQ(home->cardSlots[0].spinnerNode, nullptr);
}

TEST_F(Gestures, WithTheDrawerClosedSlotSpinnersDoNotDragAndTheStripIsOutOfReach) {
    stage.touchDown(slotCentre(0));
    // Just the slot drag is ruled out here; which other mode the touch gets is left open.
    EXPECT_NE(home->touchMode, 4);
    EXPECT_EQ(home->draggedSprite, nullptr);
    stage.touchMove(slotCentre(2));
    stage.touchUp(slotCentre(2));
    EXPECT_EQ(stored(), kStart);
    EXPECT_TRUE(home->cardSlots[0].spinnerNode->isVisible());

    // The strip lies below the bottom edge of the screen; the lowest touch there takes nothing.
    EXPECT_LT(cellCentre(kCell10004).y + 62, 0);
    stage.touchDown(Vec2(cellCentre(kCell10004).x, 0));
    EXPECT_EQ(home->touchMode, 0);
    EXPECT_EQ(home->draggedSprite, nullptr);
    stage.touchUp(Vec2(cellCentre(kCell10004).x, 0));
}

// Three drags mix the cases. 10004 goes to slot 2; slots 0 and 1 swap to 10003 and 10002; then
// 10002 in slot 1 changes places with main spinner 10001. That leaves 10003, 10001 and 10004 in
// the slots and 10002 as main.
TEST_F(Gestures, AFreshHomeShowsTheStoredArrangement) {
    openDrawer();
    drag(cellCentre(kCell10004), slotCentre(2));
    drag(slotCentre(0), slotCentre(1));
    drag(slotCentre(1), mainCentre());
    const Arrangement after = stored();
    ASSERT_EQ(after, (Arrangement{{"10003", "10001", "10004", "", ""},
                                  {false, false, false, true, true},
                                  {"10001", "10002", "10003", "10004"},
                                  "10002"}));

    // The second screen is created while the first is still running, so their addresses must
    // differ. After the replacement the old pointer is compared but no longer followed.
    engine::Scene* again = Home::createScene();
    engine::Director::getInstance()->replaceScene(again);
    stage.frames(2);
    auto* fresh = dynamic_cast<Home*>(again->getChildren().front());
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, home);
    // Building a screen must not itself change the stored arrangement.
    EXPECT_EQ(stored(), after);
    EXPECT_EQ(fresh->mainSpinner->getName(), "10002");
    for (int slot = 0; slot < 3; ++slot) {
        auto* sprite = dynamic_cast<engine::Sprite*>(fresh->cardSlots[static_cast<std::size_t>(slot)].spinnerNode);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getFileName(), picture(after.slotIds[static_cast<std::size_t>(slot)]));
    }
    for (int cell = 0; cell < 8; ++cell) {
        // Cells 0 to 3 stand for 10001 to 10004, which are now all in play; 10005 to 10008 are
        // owned and free.
        EXPECT_EQ(fresh->backpackEntries[static_cast<std::size_t>(cell)].spinnerNode->isVisible(), cell >= 4) << cell;
    }
}

class Drawer : public Gestures {
protected:
    Drawer() {
        // 10005 has an armature effect, which follows the spinner.
        before = [] { data()->setCurrentSpinnerId("10005"); };
    }
};

TEST_F(Drawer, TheBackpackPicturesDecodeWhenTheDrawerFirstOpens) {
    auto picture = [](const engine::Node* node) { return dynamic_cast<const engine::Sprite&>(*node).getTexture(); };
    // Textures of spinners in play are collected first. A strip cell may share one of them, and it
    // is then decoded for the main spinner or a slot, so the checks on undecoded or reduced
    // pictures skip it.
    std::set<const engine::Texture2D*> inPlay = {home->mainSpinner->getTexture()};
    for (const auto& slot : home->cardSlots) {
        // An empty slot has no node, and the lambda dereferences its argument.
        if (slot.spinnerNode) inPlay.insert(picture(slot.spinnerNode));
    }
    auto cellPicture = [&](std::size_t cell) { return picture(home->backpackEntries[cell].cellNode); };
    // Switched on before the frame, because the test is about what drawing makes the textures
    // decode.
    engine::Director::getInstance()->setRenderingEnabled(true);
    stage.frames(1);
    EXPECT_TRUE(home->mainSpinner->getTexture()->isDecoded());
    for (std::size_t cell = 0; cell < home->backpackEntries.size(); ++cell) {
        if (!inPlay.contains(cellPicture(cell))) {
            EXPECT_FALSE(cellPicture(cell)->isDecoded()) << cell;
        }
    }
    openDrawer();
    // The rows the drawer shows, not those below them, and only at the size of the cells.
    for (std::size_t cell = 0; cell < 10; ++cell) {
        EXPECT_TRUE(cellPicture(cell)->isDecoded()) << cell;
        if (!inPlay.contains(cellPicture(cell))) {
            EXPECT_FALSE(cellPicture(cell)->isDecodedWhole()) << cell;
        }
    }
    EXPECT_FALSE(cellPicture(home->backpackEntries.size() - 1)->isDecoded());
}

TEST_F(Drawer, ATapRaisesTheLayerAndLowersTheSpinnerThenRenamesTheHandle) {
    const float h = home->visibleSize.height;
    // Guards the index 0 used from here on.
    ASSERT_EQ(home->speedEffectArmatures.size(), 1u);
    const Vec2 effectAt = home->speedEffectArmatures[0]->getPosition();
    stage.tap(Vec2(384, 113));
    EXPECT_EQ(home->touchMode, 2);
    // Half of the move's six frames, so the layer has to be somewhere between 0 and 400.
    stage.frames(3);
    // Still moving: the handle keeps the old state until the move has ended.
    EXPECT_EQ(home->drawerHandle->getName(), "up");
    EXPECT_GT(home->getPositionY(), 0);
    EXPECT_LT(home->getPositionY(), 400);
    stage.frames(3);
    EXPECT_FLOAT_EQ(home->getPositionY(), 400);
    EXPECT_EQ(home->drawerHandle->getName(), "down");
    EXPECT_EQ(home->drawerHandle->getFileName(), "res/mainInterFace/xiahua_02.png");
    EXPECT_FLOAT_EQ(home->mainSpinner->getPositionY(), h / 2 - 170);
    EXPECT_FLOAT_EQ(home->speedEffectArmatures[0]->getPositionY(), effectAt.y - 170);
    // On screen the spinner went down by 170 while the layer went up by 400.
    EXPECT_FLOAT_EQ(mainCentre().y, h / 2 + 230);

    // The handle rose with the layer: 113 + 400 = 513.
    stage.tap(Vec2(384, 513));
    stage.frames(6);
    EXPECT_FLOAT_EQ(home->getPositionY(), 0);
    EXPECT_EQ(home->drawerHandle->getName(), "up");
    EXPECT_EQ(home->drawerHandle->getFileName(), "res/mainInterFace/shanghua_02.png");
    EXPECT_FLOAT_EQ(home->mainSpinner->getPositionY(), h / 2);
    EXPECT_FLOAT_EQ(home->speedEffectArmatures[0]->getPositionY(), effectAt.y);
}

// The finger goes 16 to the right and 100 up; the layer takes over the vertical part alone.
// Letting go partway finishes the opening to 400.
TEST_F(Drawer, ADragFollowsTheFingerUpwardsAndOpensOnRelease) {
    stage.touchDown(Vec2(384, 113));
    stage.touchMove(Vec2(400, 213));
    EXPECT_FLOAT_EQ(home->getPositionX(), 0);
    EXPECT_FLOAT_EQ(home->getPositionY(), 100);
    stage.touchUp(Vec2(400, 213));
    stage.frames(6);
    EXPECT_FLOAT_EQ(home->getPositionY(), 400);
    EXPECT_EQ(home->drawerHandle->getName(), "down");
}

TEST_F(Drawer, ADragOfTheHandlePastTheEndChangesNothing) {
    const float h = home->visibleSize.height;
    stage.touchDown(Vec2(384, 113));
    stage.touchMove(Vec2(384, 313));
    stage.touchMove(Vec2(384, 513));
    // 513 - 113 = 400, exactly the end of the range. The next move, to 700, would ask for 587 and
    // is not followed.
    EXPECT_FLOAT_EQ(home->getPositionY(), 400);
    // Further up would leave the range: the layer stays at the end.
    stage.touchMove(Vec2(384, 700));
    EXPECT_FLOAT_EQ(home->getPositionY(), 400);
    stage.touchUp(Vec2(384, 700));
    // With the layer already at its end, the release starts no move. The handle's name and the
    // spinner's place therefore stay as they were before the drag.
    EXPECT_EQ(home->getNumberOfRunningActions(), 0u);
    stage.frames(10);
    EXPECT_FLOAT_EQ(home->getPositionY(), 400);
    EXPECT_EQ(home->drawerHandle->getName(), "up");
    EXPECT_FLOAT_EQ(home->mainSpinner->getPositionY(), h / 2);
}

// Builds its own stage instead of using the fixture, whose SetUp marks the guide as finished.
TEST(DrawerBeforeTheGuideEnds, TheHandleDoesNotTakeTheTouch) {
    testing_support::GameStage stage;
    dynamic_cast<Public_Desktop*>(Public_universal::getInstance())->setNetwork(false);
    Home* home = stage.startHome();
    ASSERT_FALSE(data()->getIsGuideFinish());
    stage.tap(Vec2(384, 113));
    // Longer than a whole drawer move, so a move wrongly started would show in the position.
    stage.frames(10);
    EXPECT_NE(home->touchMode, 2);
    EXPECT_FLOAT_EQ(home->getPositionY(), 0);
    EXPECT_EQ(home->drawerHandle->getName(), "up");
}

}  // namespace
