/*
 * Plays the upgrade screen by simulated touches and stepped time, and compares what it shows with
 * what is stored. The base fixture seeds 1000 gold and the pair 10002 to 10003; a test edits the
 * tables it needs, calls open(), then hold() presses the button and lets time run with the finger
 * still down, so the test itself must lift it. A full run takes about ten seconds, so the bar
 * gains 10 percent and the counter loses a tenth of the cost each second. The counter drains as a
 * preview only: the tests read the stored gold separately, because it changes at completion alone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "support/ScopedEnv.h"
#include "UpgradeStage.h"

namespace {

using upgrade_tests::data;
using upgrade_tests::fix;

class UpgradeProcess : public upgrade_tests::UpgradeStage {
protected:
    // Reads the shader uniform from the spinner on the stand; a spinner without a program state
    // counts as not whitened.
    float whiteness() const {
        const engine::ProgramState* state = screen->upgradeSpinner->getProgramState();
        return state ? state->getUniformFloat("percent") : 0;
    }
    // Empty while no hint label exists. The label keeps its text after fading out, so this tells
    // what was last said, not whether it can still be seen.
    std::string hint() const { return screen->tishiLabel ? screen->tishiLabel->getString() : ""; }
    std::string hintFont() const { return screen->tishiLabel ? screen->tishiLabel->getFontFile() : ""; }
    bool soundPlayed() const {
        // The cast is to a reference, so a different audio back-end throws std::bad_cast instead
        // of passing as silence.
        auto& audio = dynamic_cast<engine::RecordingAudioBackend&>(engine::Director::getInstance()->getAudioEngine().getBackend());
        for (std::size_t n = 0; n < audio.playCount(); ++n) {
            const auto* p = audio.playAt(n);
            // Matches a part of the path, so a directory in front of the resource path does not
            // matter; a looping play does not count.
            if (p && p->path.find("res/mp3/shengji.mp3") != std::string::npos && !p->loop) return true;
        }
        return false;
    }
};

constexpr const char* kNoto = "fonts/NotoSansHans-Regular.otf";
constexpr const char* kMyriad = "fonts/MyriadPro Regular.otf";

// One refused press. `tables` is kept as a function so that it runs inside the test, after SetUp
// has seeded the data, and not while the static array is built.
struct RefusalCase {
    const char* name;
    int language;
    std::function<void()> tables;
    const char* text;
    const char* font;
    bool blocked;  // full bar, disabled button, mask
};

// 999 gold is one short of the cost. The model rows give id, level, upgrade index, owned,
// upgraded. Index 0 blocks the screen as soon as it opens, while -4 and 99999 leave the button
// enabled and are refused with the same text only on the press.
const RefusalCase kRefusals[] = {
    {"GoldChinese", 0, [] { data()->setAllSpinnerGold(999); }, "升级需要1000金币", kNoto, false},
    {"GoldEnglish", 1, [] { data()->setAllSpinnerGold(999); }, "Upgrade requires 1000 gold coins", kMyriad, false},
    {"TopOfSeriesChinese", 0, [] { fix({"10002", 5, 0, true, false}); }, "当前系列等级已经最大，无法再升级", kNoto, true},
    {"TopOfSeriesEnglish", 1, [] { fix({"10002", 5, 0, true, false}); },
     "The current series has been the largest level,\n can not be upgraded", kMyriad, true},
    {"NegativeIndexIsNotBlockedButRefused", 1, [] { fix({"10002", 2, -4, true, false}); },
     "The current series has been the largest level,\n can not be upgraded", kMyriad, false},
    {"UpgradedAlready", 1, [] { fix({"10002", 2, 10003, true, true}); },
     "Has been upgraded, please use the current\n series of the latest gyro\n to upgrade", kMyriad, true},
    {"NextOwnedAlready", 0, [] { fix({"10003", 3, 10004, true, false}); }, "已经存在升级后的陀螺，无法再升级", kNoto,
     true},
    // An edited table naming a model the catalogue lacks: nothing to upgrade into.
    {"NextNotInTheCatalogue", 1, [] { fix({"10002", 2, 99999, true, false}); },
     "The current series has been the largest level,\n can not be upgraded", kMyriad, false},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class Refusals : public UpgradeProcess, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ShowTheirTextAndNothingStarts) {
    const RefusalCase& c = GetParam();
    setLanguage(c.language);
    c.tables();
    open();
    // Read back rather than written as 1000, since the gold rows have lowered it to 999.
    const std::int64_t stored = data()->getAllSpinnerGold();
    const float bar = c.blocked ? 100 : 0;
    EXPECT_FLOAT_EQ(percent(), bar);
    EXPECT_EQ(screen->upgradeButton->isEnabled(), !c.blocked);
    EXPECT_EQ(screen->upgradeBlockedMask->isVisible(), c.blocked);

    // Had the upgrade started, two seconds would have moved the bar by 20 and drained 200 gold,
    // which the checks below would notice.
    hold(2);
    EXPECT_EQ(hint(), c.text);
    EXPECT_EQ(hintFont(), c.font);
    EXPECT_EQ(screen->touchMode, 0);
    EXPECT_FLOAT_EQ(percent(), bar);
    EXPECT_FALSE(screen->upgradeParticles->isVisible());
    EXPECT_EQ(screen->goldData->getTagN(), stored);
    stage.touchUp(button());
    stage.seconds(1);
    EXPECT_EQ(screen->tishiLabel->getOpacity(), 0);
    EXPECT_EQ(data()->getAllSpinnerGold(), stored);
    EXPECT_EQ(stand(), "10002");
}

INSTANTIATE_TEST_SUITE_P(UpgradeProcess, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeProcess, HoldingTheWholeTimeTakesTheCostAndPutsTheNextModelOnTheStand) {
    open();
    hold(5);
    // Halfway: half the cost drained on the counter, nothing stored, the spin still slow.
    EXPECT_EQ(screen->goldData->getTagN(), 500);
    // The two numbers on the counter node split the gold: 500 still shown plus 500 drained make
    // the stored 1000.
    EXPECT_EQ(screen->goldData->getNameN(), 500);
    EXPECT_EQ(shown(), "500");
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
    EXPECT_NEAR(percent(), 50, 0.5);
    // 112.5 degrees, which is 3600 times one half to the fifth power; an even turn towards 3600
    // would already stand at 1800.
    EXPECT_NEAR(screen->upgradeSpinner->getRotation(), 3600 / 32.0, 2);
    EXPECT_NEAR(whiteness(), 0.5, 0.011);
    EXPECT_TRUE(screen->upgradeParticles->isVisible());
    EXPECT_TRUE(screen->lightRaySprites.empty());

    stage.seconds(4.5f);
    ASSERT_EQ(screen->lightRaySprites.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        const float angle = screen->lightRaySprites[static_cast<std::size_t>(n)]->getRotation();
        // Each ray has a quarter turn to itself: ray 0 lies in -90 to -1, ray 1 in 0 to 89, ray 3
        // in 180 to 269, so no two can coincide.
        EXPECT_GE(angle, n * 90 - 90);
        EXPECT_LE(angle, n * 90 - 1);
    }

    stage.seconds(0.9f);  // 10.4 s: the bar filled at 10.1, the flash peaked at 10.3
    EXPECT_TRUE(soundPlayed());
    EXPECT_EQ(shown(), "0");
    EXPECT_EQ(data()->getAllSpinnerGold(), 0);
    EXPECT_TRUE(upgraded("10002"));
    EXPECT_TRUE(owned("10002"));
    EXPECT_TRUE(owned("10003"));
    EXPECT_EQ(stand(), "10003");
    EXPECT_TRUE(screen->newBadge->isVisible());
    EXPECT_TRUE(screen->lightRaySprites.empty());
    EXPECT_FALSE(screen->upgradeParticles->isVisible());
    EXPECT_FLOAT_EQ(percent(), 0);
    // Cells follow the ids from 10001, so index 2 is the newly owned 10003.
    EXPECT_TRUE(screen->backpackEntries[2].spinnerNode->isVisible());
    // The finger is still down from the finished upgrade; moving it on the button must not start
    // another.
    stage.touchMove(button() + engine::Vec2(5, 0));
    EXPECT_FALSE(screen->upgradeParticles->isVisible());
    stage.touchUp(button());

    // Touches wait a second; then gold from elsewhere reaches the counter and the next upgrade
    // runs in full although the finger was lifted after the last one ended.
    EXPECT_FALSE(screen->acceptsTouches);
    stage.seconds(1);
    EXPECT_TRUE(screen->acceptsTouches);
    data()->setAllSpinnerGold(10000);
    stage.seconds(2.1f);
    EXPECT_EQ(shown(), "10.00k");
    hold(10.4f);
    stage.touchUp(button());
    EXPECT_EQ(stand(), "10004");
    EXPECT_EQ(data()->getAllSpinnerGold(), 0);
}

// A change made while the bar fills, with the reason the completion is expected to log for it.
struct TableEdit {
    const char* name;
    std::function<void()> edit;
    const char* why;
};

class EditedMidUpgrade : public UpgradeProcess, public ::testing::WithParamInterface<TableEdit> {};

// The tables changed while the bar filled: the completion checks all it will store before it
// takes the gold, and stores all of it or nothing.
TEST_P(EditedMidUpgrade, StoresNothingAndTakesNoGold) {
    const TableEdit& c = GetParam();
    open();
    hold(5);
    c.edit();
    // Taken after the edit, because the edit itself changes one of these two values; the
    // completion must leave both as the edit made them.
    const bool nextOwned = owned("10003");
    const int nextIndex = data()->getSpinnerInfoFromPlist("10002", "SpinnerUpgradeIndex").asInt();
    // Drops earlier lines so that the count below covers only the completion.
    stage.clearLog();
    stage.seconds(5.4f);
    stage.touchUp(button());
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
    EXPECT_FALSE(upgraded("10002"));
    EXPECT_EQ(owned("10003"), nextOwned);
    EXPECT_EQ(data()->getSpinnerInfoFromPlist("10002", "SpinnerUpgradeIndex").asInt(), nextIndex);
    EXPECT_EQ(stand(), "10002");
    EXPECT_EQ(shown(), "1.00k");
    EXPECT_FALSE(screen->newBadge->isVisible());
    // A failed completion gives touches back without the one-second wait that follows a success.
    EXPECT_TRUE(screen->acceptsTouches);
    std::size_t warnings = 0;
    // rfind with position 0 tests for the prefix alone, and each match adds one.
    for (const std::string& line : stage.logLines()) warnings += line.rfind("shengjiLayer: ", 0) == 0;
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(stage.logged(std::string("shengjiLayer: the upgrade of spinner 10002 is not stored (") + c.why +
                             "); no gold is taken"));
}

INSTANTIATE_TEST_SUITE_P(
    UpgradeProcess, EditedMidUpgrade,
    ::testing::Values(TableEdit{"NextLeftTheCatalogue",
                                [] { data()->setSpinnerInfoToPlist("10002", "SpinnerUpgradeIndex", 99999); },
                                "the model it upgrades into is not in the catalogue"},
                      TableEdit{"NextOwnedMeanwhile",
                                [] { data()->setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", true); },
                                "the model it upgrades into is owned already"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeProcess, GoldEarnedDuringTheUpgradeIsKept) {
    open();
    hold(9.5f);
    data()->setAllSpinnerGold(1010);
    // Right after a follow-up has shown the 10, 30 more come that no follow-up shows before the end.
    for (int i = 0; i < 150 && screen->goldData->getTagN() + screen->goldData->getNameN() < 1010; ++i) stage.frames(1);
    ASSERT_EQ(stand(), "10002");
    data()->setAllSpinnerGold(1040);
    stage.seconds(0.9f);
    stage.touchUp(button());
    EXPECT_EQ(stand(), "10003");
    // 1040 less the cost of 1000. Storing the counter's remainder instead would leave 10 and lose
    // the last 30.
    EXPECT_EQ(data()->getAllSpinnerGold(), 40);
}

TEST_F(UpgradeProcess, ReleasedAtFortyPercentItWaitsAndGoesOnWithoutAnotherGoldCheck) {
    open();
    hold(4);
    stage.touchUp(button());
    EXPECT_NEAR(percent(), 40, 0.5);
    const float turned = screen->upgradeSpinner->getRotation();
    stage.seconds(3);
    EXPECT_NEAR(percent(), 40, 0.5);
    EXPECT_FLOAT_EQ(screen->upgradeSpinner->getRotation(), turned);
    EXPECT_EQ(screen->goldData->getTagN(), 600);  // below the cost now
    EXPECT_FALSE(screen->upgradeParticles->isVisible());

    // Four seconds before the pause and one now make 50 percent. The 600 gold left on the counter
    // would fail a fresh check against 1000, so the empty hint shows that none was made.
    hold(1);
    EXPECT_EQ(hint(), "");
    EXPECT_NEAR(percent(), 50, 0.5);
    EXPECT_TRUE(screen->upgradeParticles->isVisible());
    stage.seconds(5.4f);
    stage.touchUp(button());
    EXPECT_EQ(stand(), "10003");
    EXPECT_EQ(data()->getAllSpinnerGold(), 0);
}

TEST_F(UpgradeProcess, SlidingOffTheButtonPausesAndSlidingBackGoesOn) {
    open();
    hold(2);
    stage.touchMove(world({384, 500}));
    const float at = percent();
    stage.seconds(2);
    EXPECT_FLOAT_EQ(percent(), at);
    EXPECT_EQ(screen->goldData->getNameN(), 200);
    EXPECT_FALSE(screen->upgradeParticles->isVisible());
    // Still within the button, and the finger was never lifted: sliding back is enough to resume.
    stage.touchMove(button() + engine::Vec2(20, 0));
    stage.seconds(1);
    EXPECT_NEAR(percent(), at + 10, 0.5);
    EXPECT_EQ(screen->goldData->getNameN(), 300);
    EXPECT_TRUE(screen->upgradeParticles->isVisible());
}

TEST_F(UpgradeProcess, PickingAnotherSpinnerAfterAPauseGivesTheGoldBackAndWritesNothing) {
    // Makes 10006 owned, so that its cell can be picked below.
    fix({"10006", 1, 10007, true, false});
    open();
    // The saved table as it stands before the press, compared whole at the end so that a write to
    // any model shows up.
    const engine::ValueMap tables = engine::Director::getInstance()->getFileUtils().getValueMapFromFile(
        engine::Director::getInstance()->getFileUtils().getWritablePath() + "SpinnerModel.plist");
    hold(3);
    stage.touchUp(button());
    EXPECT_EQ(shown(), "700");
    openDrawer();
    stage.tap(cellCentre(5));
    EXPECT_EQ(stand(), "10006");
    EXPECT_EQ(shown(), "1.00k");
    EXPECT_EQ(screen->goldData->getTagN(), 1000);
    EXPECT_EQ(screen->goldData->getNameN(), 0);
    EXPECT_FLOAT_EQ(percent(), 0);
    // Longer than the seven seconds the paused upgrade still lacked, so one left running would
    // have finished and taken the gold.
    stage.seconds(8);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
    EXPECT_EQ(engine::Director::getInstance()->getFileUtils().getValueMapFromFile(
                  engine::Director::getInstance()->getFileUtils().getWritablePath() + "SpinnerModel.plist"),
              tables);
}

TEST_F(UpgradeProcess, LeavingTheScreenMidUpgradeCostsNothing) {
    open();
    hold(6);
    // Leaves with the finger still down and four seconds to go; the six seconds below outlast
    // them.
    home->jumpToFunctionInterface(0);
    stage.touchUp(button());
    stage.seconds(6);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
    EXPECT_FALSE(upgraded("10002"));
    EXPECT_FALSE(owned("10003"));
    EXPECT_EQ(upgrade_tests::counterText(home->goldCounterSprites), "1.00k");
}

TEST_F(UpgradeProcess, AfterSuccessTheInterstitialShowsOnceTouchesAreBack) {
    // The Home screen asks for the time with a network: a closed port on this machine answers.
    testing_support::ScopedEnv timeUrl("WHIRLIGO_TIME_URL", "https://127.0.0.1:9");
    open();
    const int boxes = data()->getCurrentBoxNum();
    bridge()->setNetwork(true);
    // Just past the flash's peak at 10.3 s, so the new model is on the stand while touches are
    // still held back.
    hold(10.35f);
    stage.touchUp(button());
    ASSERT_EQ(stand(), "10003");
    stage.tap(button());
    EXPECT_EQ(hint(), "");  // the press on 10003 with no gold would have been refused
    EXPECT_FALSE(bridge()->isInterstitialShowing());
    stage.seconds(1);
    EXPECT_TRUE(stage.logged("98745显示广告"));
    EXPECT_TRUE(bridge()->isInterstitialShowing());
    stage.seconds(Public_Desktop::kInterstitialSeconds + 0.1f);
    EXPECT_FALSE(bridge()->isInterstitialShowing());
    // Sitting through this advertisement earns no boxes.
    EXPECT_EQ(data()->getCurrentBoxNum(), boxes);
    bridge()->setNetwork(false);
}

TEST_F(UpgradeProcess, WithTheGuideUnfinishedSuccessHandsOverAtOnceWithoutAnAdvertisement) {
    testing_support::ScopedEnv timeUrl("WHIRLIGO_TIME_URL", "https://127.0.0.1:9");
    open();
    // Changed only after open(), so Home starts as it does past the guide and just the completion
    // sees it unfinished.
    data()->setIsGuideFinish(false);
    // With the network on, a missing advertisement can be put down to the guide and not to being
    // offline.
    bridge()->setNetwork(true);
    hold(10.35f);
    stage.touchUp(button());
    ASSERT_EQ(stand(), "10003");
    EXPECT_TRUE(screen->acceptsTouches);
    // Outlasts the second after which the advertisement appears once the guide is finished.
    stage.seconds(1.5f);
    EXPECT_FALSE(stage.logged("98745显示广告"));
    EXPECT_FALSE(bridge()->isInterstitialShowing());
    bridge()->setNetwork(false);
}

}  // namespace
