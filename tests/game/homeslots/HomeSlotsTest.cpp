/*
 * Checks the lower part of the Home screen and its main spinner: the row of five slots, the
 * backpack strip and the effects that belong to a spinner model. Stored state is written through
 * DataHandle first, then Home is started or a refresh method is called, and the tests compare the
 * resulting nodes with that state. The slot tests also follow slotRotationSamples, which holds one
 * last sample per slot and after those one gathered angle per slot. Nodes that a rebuild should
 * drop are retained across the call so that they can still be asked for their parent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/actions/Speed.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;

DataHandle* data() { return DataHandle::getInstance(); }

// Writes the three values that make a slot show a spinner. It changes only the stored state, so
// the tests call it before Home starts, from the callback of SlotsStage. Positions count from 0.
void putInSlot(int position, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(position, "isSlotUnLocked", engine::Value(true));
    data()->setCardslotInfoToPlist(position, "isSlotEmpty", engine::Value(false));
    data()->setCardslotInfoToPlist(position, "currentSlotSpinnerId", engine::Value(spinnerId));
}

/// A Home screen past the guide; `before` prepares the stored state it starts from.
struct SlotsStage {
    // The stage member is built before this body runs, so the guide flag and the callback already
    // write into its storage. Both must come before startHome, which builds the screen from what
    // is stored.
    explicit SlotsStage(const std::function<void()>& before = {}) {
        data()->setIsGuideFinish(true);
        // Calling an empty std::function would throw, and the default argument is empty.
        if (before) before();
        home = stage.startHome();
    }
    testing_support::GameStage stage;
    Home* home = nullptr;
};

// A null node also ends up as "<not a sprite>", because dynamic_cast of null gives null, so a
// missing node makes a comparison fail instead of crashing the test.
std::string fileOf(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    return sprite ? sprite->getFileName() : std::string("<not a sprite>");
}

// Both vectors hold the samples in the first half and the gathered angles in the second half.
struct AngleCase {
    const char* name;
    std::vector<double> before;
    std::vector<double> after;
};

class ResetSlotAngles : public ::testing::TestWithParam<AngleCase> {};

// Uses a bare Home with the slot count forced to 5, so the result has 10 entries whatever length
// went in. The old slot count is half the old length, which tells where the gathered angles begin.
TEST_P(ResetSlotAngles, ZeroesTheLastSamplesAndKeepsTheGatheredAngles) {
    testing_support::GameStage stage;
    Home* home = Home::create();
    ASSERT_NE(home, nullptr);
    home->cardSlots.resize(5);
    home->slotRotationSamples = GetParam().before;
    home->resetSlotAngleVec();
    EXPECT_EQ(home->slotRotationSamples, GetParam().after) << GetParam().name;
}

// From three slots, the angles 4, 5, 6 sit at index 3 to 5 and move to index 5 to 7, with zeros
// for the two new slots. From seven slots, 8 to 14 are the angles and only the first five, 8 to
// 12, are kept. A vector of five or fewer entries has nothing to carry over and becomes all zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResetSlotAngles,
    ::testing::Values(AngleCase{"empty", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      AngleCase{"ten_entries", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 0, 0, 0, 0, 6, 7, 8, 9, 10}},
                      AngleCase{"not_longer_than_the_slot_count", {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      AngleCase{"from_three_slots", {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 4, 5, 6, 0, 0}},
                      AngleCase{"from_seven_slots",
                                {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
                                {0, 0, 0, 0, 0, 8, 9, 10, 11, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HomeSlots, FiveSlotsSpreadOverTheWidthAndShowTheirState) {
    SlotsStage s([] {
        putInSlot(0, "10002");
        putInSlot(1, "10003");
        data()->setCardslotInfoToPlist(1, "isSlotEmpty", engine::Value(true));  // the id stays behind
        data()->setCardslotInfoToPlist(2, "isCanUnLocked", engine::Value(true));
    });
    Home* home = s.home;
    ASSERT_EQ(home->cardSlots.size(), 5u);
    // Each slot takes a fifth of the 768 wide screen, 153.6, and stands in its middle: slot 0 at
    // 76.8, slot 1 at 76.8 + 153.6 = 230.4.
    const float xs[] = {76.8f, 230.4f, 384.0f, 537.6f, 691.2f};
    // Slots 0 and 1 are unlocked, slot 2 is marked as ready to be unlocked and slots 3 and 4 are
    // untouched. Whether an unlocked slot is empty makes no difference to its picture.
    const char* pictures[] = {"res/mainInterFace/aocao_03.png", "res/mainInterFace/aocao_03.png",
                              "res/mainInterFace/jiesuo02_03.png", "res/mainInterFace/jiesuo01_03.png",
                              "res/mainInterFace/jiesuo01_03.png"};
    for (std::size_t j = 0; j < 5; ++j) {
        engine::Node* cell = home->cardSlots[j].cellNode;
        ASSERT_NE(cell, nullptr) << j;
        // Fractions such as 76.8 have no exact float value, so x is compared with a tolerance.
        EXPECT_NEAR(cell->getPositionX(), xs[j], 1e-3) << j;
        EXPECT_FLOAT_EQ(cell->getPositionY(), 50) << j;
        EXPECT_EQ(cell->getParent(), home);
        EXPECT_EQ(cell->getLocalZOrder(), 1);
        EXPECT_EQ(fileOf(cell), pictures[j]) << j;
    }
    // Unlocked slots carry the hidden drop highlight in their middle.
    engine::Node* cell = home->cardSlots[0].cellNode;
    ASSERT_EQ(cell->getChildrenCount(), 1u);
    engine::Node* highlight = cell->getChildren().front();
    EXPECT_EQ(fileOf(highlight), "res/mainInterFace/aocao02_03.png");
    EXPECT_FALSE(highlight->isVisible());
    EXPECT_EQ(highlight->getPosition(), Vec2(cell->getContentSize().width / 2, cell->getContentSize().height / 2));
    // A slot that is still locked has no highlight, even when it can be unlocked.
    EXPECT_EQ(home->cardSlots[2].cellNode->getChildrenCount(), 0u);

    engine::Node* spinner = home->cardSlots[0].spinnerNode;
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(fileOf(spinner), "res/spinner/02.png");
    EXPECT_EQ(spinner->getPosition(), cell->getPosition());
    EXPECT_FLOAT_EQ(spinner->getScale(), 0.2f);
    EXPECT_EQ(spinner->getLocalZOrder(), 2);
    // The spinning action is found by its tag, 1000, and must be a Speed, the action type whose
    // rate can be changed while it runs.
    EXPECT_NE(dynamic_cast<engine::Speed*>(spinner->getActionByTag(1000)), nullptr);
    // Slot 1 still has the id 10003 stored, but the empty flag wins over the id.
    EXPECT_EQ(home->cardSlots[1].spinnerNode, nullptr);
    EXPECT_EQ(home->slotRotationSamples.size(), 10u);
}

// Covers the real rebuild, where the nodes are replaced as well as the vector reset.
TEST(HomeSlots, RebuildingTheRowReplacesItsNodesAndKeepsTheGatheredAngle) {
    SlotsStage s([] { putInSlot(3, "10004"); });
    Home* home = s.home;
    s.stage.seconds(5);
    // The gathered angles start after the five samples, so slot 3 has its angle at index 8. Five
    // seconds at 720 degrees per second give 3600, and the tolerance of 20 covers less than 0.03
    // seconds of turning.
    const double gathered = home->slotRotationSamples[5 + 3];
    EXPECT_NEAR(gathered, 3600, 20);
    const std::size_t children = home->getChildrenCount();
    engine::Node* oldSpinner = home->cardSlots[3].spinnerNode;
    ASSERT_NE(oldSpinner, nullptr);
    // Keeps the old node alive through the rebuild. Without it the removal could destroy the node,
    // and asking for its parent would read freed memory.
    oldSpinner->retain();

    home->addOrRefreshSlots();
    // An equal count means that as many nodes were removed as were added, so repeated rebuilds do
    // not pile up children.
    EXPECT_EQ(home->getChildrenCount(), children);
    EXPECT_EQ(oldSpinner->getParent(), nullptr);
    oldSpinner->release();
    EXPECT_DOUBLE_EQ(home->slotRotationSamples[3], 0);
    EXPECT_DOUBLE_EQ(home->slotRotationSamples[5 + 3], gathered);
    // After the rebuild the new spinner adds to the kept total: one more second gives another 720
    // degrees.
    s.stage.seconds(1);
    EXPECT_NEAR(home->slotRotationSamples[5 + 3], gathered + 720, 20);
}

TEST(HomeSlots, BackpackStripLaysOutEveryModelInRowsOfFive) {
    SlotsStage s([] { data()->setSpinnerInfoToPlist("10002", "SpinnerIsUnLocked", engine::Value(true)); });
    Home* home = s.home;
    ASSERT_NE(home->backpackScrollView, nullptr);
    ASSERT_NE(home->backpackContainer, nullptr);
    engine::ScrollView* view = home->backpackScrollView;
    EXPECT_EQ(view->getParent(), home);
    EXPECT_EQ(view->getLocalZOrder(), 3);
    EXPECT_EQ(view->getPosition(), Vec2(0, -400));
    // The top edge of the strip lies at -400 + 377 = -23, and that is the value held against the
    // separator below.
    EXPECT_EQ(view->getViewSize(), engine::Size(768, 377));
    // However far it scrolls, no row shows above the separator's lower edge, under the slots.
    const engine::Sprite* separator = nullptr;
    // Looks the separator up by its picture, and the ASSERT after the loop catches a renamed file
    // before the pointer is used.
    for (engine::Node* child : home->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite && sprite->getFileName() == "res/mainInterFace/fengexian_02.png") separator = sprite;
    }
    ASSERT_NE(separator, nullptr);
    EXPECT_LE(view->getPositionY() + view->getViewSize().height,
              separator->getPositionY() - separator->getContentSize().height / 2);
    // Fifty models in rows of five make ten rows of 140, hence 1400. The content is as wide as the
    // view, so there is nothing to scroll sideways.
    EXPECT_EQ(view->getInnerContainerSize(), engine::Size(768, 1400));
    EXPECT_EQ(view->getDirection(), engine::ScrollView::Direction::Vertical);
    EXPECT_TRUE(view->isTouchEnabled());
    EXPECT_EQ(home->backpackContainer->getParent(), view->getContainer());

    ASSERT_EQ(home->backpackEntries.size(), 50u);
    const CardslotDataHandle& cell7 = home->backpackEntries[7];
    ASSERT_NE(cell7.cellNode, nullptr);
    ASSERT_NE(cell7.spinnerNode, nullptr);
    // Entry 7 is in row 7 / 5 = 1 and column 7 % 5 = 2. Columns start at 76 and are 152 apart, so
    // x = 76 + 304 = 380. Rows count down from 1330, so y = 1330 - 140 = 1190.
    EXPECT_EQ(cell7.cellNode->getPosition(), Vec2(380, 1190));
    EXPECT_EQ(cell7.spinnerNode->getPosition(), Vec2(380, 1190));
    EXPECT_EQ(cell7.cellNode->getParent(), home->backpackContainer);
    // The entry's index plus 10001 is the model's id, and the last two digits of the id name the
    // picture.
    EXPECT_EQ(fileOf(cell7.cellNode), "res/spinner/08.png");
    EXPECT_EQ(cell7.currentSlotSpinnerId, "10008");
    // The last entry is in row 9 and column 4: x = 76 + 4 * 152 = 684 and y = 70, half a row above
    // the bottom of the content.
    EXPECT_EQ(home->backpackEntries[49].cellNode->getPosition(), Vec2(684, 1330 - 9 * 140));

    struct Cell {
        std::size_t index;
        std::uint8_t opacity;
        bool colour;
    };
    // 10001: owned and the main spinner; 10002: owned and free; 10003: not owned.
    for (const Cell& c : {Cell{0, 127, false}, Cell{1, 127, true}, Cell{2, 51, false}}) {
        const CardslotDataHandle& cell = home->backpackEntries[c.index];
        EXPECT_EQ(cell.cellNode->getOpacity(), c.opacity) << c.index;
        EXPECT_EQ(cell.cellNode->getColor(), engine::Color3B::BLACK) << c.index;
        EXPECT_FLOAT_EQ(cell.cellNode->getScale(), 0.25f);
        EXPECT_FLOAT_EQ(cell.spinnerNode->getScale(), 0.25f);
        EXPECT_EQ(cell.spinnerNode->isVisible(), c.colour) << c.index;
    }
}

// Unlike the slot row, the backpack is updated in place: the same node pointers must survive while
// opacity and visibility follow the stored flags.
TEST(HomeSlots, RefreshingTheBackpackKeepsItsNodes) {
    SlotsStage s;
    Home* home = s.home;
    const std::size_t children = home->backpackContainer->getChildrenCount();
    engine::Node* silhouette = home->backpackEntries[2].cellNode;
    engine::Node* colour = home->backpackEntries[2].spinnerNode;
    ASSERT_EQ(silhouette->getOpacity(), 51);

    data()->setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", engine::Value(true));
    // Clearing the flag frees model 10001, whose colour was hidden while it was the main spinner.
    data()->setSpinnerInfoToPlist("10001", "SpinnerIsUsed", engine::Value(false));
    home->addOrRefreshBackpacks();
    EXPECT_EQ(home->backpackContainer->getChildrenCount(), children);
    EXPECT_EQ(home->backpackEntries[2].cellNode, silhouette);
    EXPECT_EQ(home->backpackEntries[2].spinnerNode, colour);
    EXPECT_EQ(silhouette->getOpacity(), 127);
    EXPECT_TRUE(colour->isVisible());
    EXPECT_TRUE(home->backpackEntries[0].spinnerNode->isVisible());

    // An owned model that comes into use loses its colour but keeps the brighter silhouette.
    data()->setSpinnerInfoToPlist("10003", "SpinnerIsUsed", engine::Value(true));
    home->addOrRefreshBackpacks();
    EXPECT_EQ(silhouette->getOpacity(), 127);
    EXPECT_FALSE(colour->isVisible());
}

// Tells how many particle systems and armatures a model brings and on which z they lie. For 10001
// both counts are 0, so its z is not looked at.
struct EffectCase {
    const char* spinnerId;
    std::size_t particles;
    std::size_t armatures;
    int z;
};

class MainSpinnerEffect : public ::testing::TestWithParam<EffectCase> {};

TEST_P(MainSpinnerEffect, ReplacesThePreviousSpinnersEffect) {
    const EffectCase& c = GetParam();
    SlotsStage s;
    Home* home = s.home;
    engine::Sprite* spinner = home->mainSpinner;
    home->setNewMainSpinner("10045");  // an armature first, to see it go
    ASSERT_EQ(home->speedEffectArmatures.size(), 1u);
    engine::Armature* previous = home->speedEffectArmatures[0];
    previous->retain();
    // The swipe sets the spinner turning and fills its state, so that the checks for stopped
    // actions and emptied lists below have something to clear.
    s.stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    ASSERT_GT(spinner->getNumberOfRunningActions(), 0u);

    home->setNewMainSpinner(c.spinnerId);
    // The old armature must have left the screen as well as the vector, which is why it was
    // retained before the change.
    EXPECT_EQ(previous->getParent(), nullptr);
    previous->release();
    // The sprite object stays the same and only its picture, name and tag change, so pointers to
    // mainSpinner remain usable after a switch.
    EXPECT_EQ(home->mainSpinner, spinner);
    EXPECT_EQ(spinner->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(home->spinActions.empty());
    EXPECT_TRUE(home->swipeSpeeds.empty());
    EXPECT_EQ(spinner->getName(), c.spinnerId);
    // The tag is the model's index in the catalogue: 10047 gives 46. The picture check below cuts
    // off the first three characters of the id, so 10047 uses 47.png.
    EXPECT_EQ(spinner->getTag(), std::stoi(c.spinnerId) - 10001);
    EXPECT_EQ(data()->getCurrentSpinnerId(), c.spinnerId);
    EXPECT_EQ(fileOf(spinner), "res/spinner/" + std::string(c.spinnerId).substr(3) + ".png");

    ASSERT_EQ(home->speedEffectParticles.size(), c.particles);
    ASSERT_EQ(home->speedEffectArmatures.size(), c.armatures);
    // Both kinds go into one list of nodes, since the same rules hold for them: on the layer at
    // the model's z, at the spinner's position and hidden right after the switch.
    std::vector<engine::Node*> effects(home->speedEffectParticles.begin(), home->speedEffectParticles.end());
    effects.insert(effects.end(), home->speedEffectArmatures.begin(), home->speedEffectArmatures.end());
    for (engine::Node* effect : effects) {
        EXPECT_EQ(effect->getParent(), home);
        EXPECT_EQ(effect->getLocalZOrder(), c.z);
        EXPECT_FALSE(effect->isVisible());
        EXPECT_EQ(effect->getPosition(), spinner->getPosition());
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, MainSpinnerEffect,
                         ::testing::Values(EffectCase{"10047", 1, 0, 4}, EffectCase{"10010", 1, 0, 2},
                                           EffectCase{"10041", 0, 1, 2}, EffectCase{"10001", 0, 0, 0},
                                           EffectCase{"10046", 1, 0, 2}),
                         [](const auto& info) { return "Spinner" + std::string(info.param.spinnerId); });

TEST(HomeSlots, SpinnerIdsUnknownToTheCatalogueChangeNothing) {
    SlotsStage s([] {
        data()->setCurrentSpinnerId("99999");
        putInSlot(1, "77777");
    });
    Home* home = s.home;
    // A stored unknown id falls back to the first model.
    ASSERT_NE(home->mainSpinner, nullptr);
    // The fallback is also written back, so the unknown id does not stay stored as the current
    // spinner.
    EXPECT_EQ(home->mainSpinner->getName(), "10001");
    EXPECT_EQ(data()->getCurrentSpinnerId(), "10001");
    EXPECT_TRUE(s.stage.logged("setNewMainSpinner: spinner 99999 is not in the catalogue"));

    home->setNewMainSpinner("10002");
    // Follows a valid switch to 10002, so the expected tag of 1 shows that the unknown id left the
    // last good model alone and did not fall back to 10001.
    home->setNewMainSpinner("12345");
    EXPECT_EQ(home->mainSpinner->getName(), "10002");
    EXPECT_EQ(home->mainSpinner->getTag(), 1);
    EXPECT_EQ(data()->getCurrentSpinnerId(), "10002");

    // The slot keeps its stored id but shows and earns nothing.
    EXPECT_EQ(home->cardSlots[1].spinnerNode, nullptr);
    EXPECT_NE(home->cardSlots[1].cellNode, nullptr);
    EXPECT_EQ(data()->getCardslotInfoFromPlist()[1].currentSlotSpinnerId, "77777");
    // Leaves time for income to be counted. The main spinner is not swiped and the only filled
    // slot has an unknown model, so the total must stay 0.
    s.stage.seconds(11);
    EXPECT_EQ(data()->getAllSpinnerGold(), 0);
}

}  // namespace
