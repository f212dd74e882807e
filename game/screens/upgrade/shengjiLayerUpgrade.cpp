/*
 * Runs the hold-to-upgrade process from the press to the stored result. A press checks the stand
 * spinner and the gold, then starts timed actions on the bar, the spinner and the drain node,
 * which pause and resume together with the finger. The end of the bar's sequence leads through the
 * flash to upgradeSuccess, which writes flags and gold. Until then the gold drains on the counter
 * alone, and resetUpgradeData can restore it from the store.
 */
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/EaseExponentialIn.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/ProgressTo.h"
#include "engine/actions/Repeat.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Sequence.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/upgrade/shengjiLayer.h"
#include "ui/Caption.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

// The spin and the whitening take this long, and the 100 drain ticks end at 10 s too; the bar's
// own steps add up to 10.1 s, so the gold is drained before the success.
constexpr float kUpgradeSeconds = 10;
constexpr float kSpinDegrees = 3600;
constexpr int kDrainTicks = 100;
constexpr float kDrainTickSeconds = 0.1f;
constexpr int kLightRays = 4;

// What the store says about the spinner on the stand; an empty stand reads as a top model.
struct StandSpinner {
    int level = 0;
    int upgradeIndex = 0;
    bool upgraded = false;
    bool upgradeOwned = false;
    // The model it upgrades into is in the catalogue (with an owned flag to set).
    bool upgradeKnown = false;
};

StandSpinner readStand(const engine::Sprite* spinner) {
    StandSpinner s;
    if (!spinner) return s;
    DataHandle* data = DataHandle::getInstance();
    const std::string& id = spinner->getName();
    s.level = data->getSpinnerInfoFromPlist(id, "SpinnerLevel").asInt();
    s.upgradeIndex = data->getSpinnerInfoFromPlist(id, "SpinnerUpgradeIndex").asInt();
    s.upgraded = data->getSpinnerInfoFromPlist(id, "SpinnerIsUpgraded").asBool();
    if (s.upgradeIndex >= 1) {
        const engine::Value owned = data->getSpinnerInfoFromPlist(std::to_string(s.upgradeIndex), "SpinnerIsUnLocked");
        s.upgradeKnown = !owned.isNull();
        s.upgradeOwned = owned.asBool();
    }
    return s;
}

// Why the upgrade of `id` cannot be stored as a whole; nothing when it can.
const char* unstorable(const std::string& id, std::int64_t goldAfter) {
    DataHandle* data = DataHandle::getInstance();
    const engine::Value upgraded = data->getSpinnerInfoFromPlist(id, "SpinnerIsUpgraded");
    if (upgraded.isNull()) return "the spinner has no upgraded flag";
    if (upgraded.asBool()) return "the spinner is upgraded already";
    const int next = data->getSpinnerInfoFromPlist(id, "SpinnerUpgradeIndex").asInt();
    const engine::Value owned = next >= 1 ? data->getSpinnerInfoFromPlist(std::to_string(next), "SpinnerIsUnLocked")
                                          : engine::Value();
    if (owned.isNull()) return "the model it upgrades into is not in the catalogue";
    if (owned.asBool()) return "the model it upgrades into is owned already";
    // goldAfter is the amount about to be stored, with the cost already drained from it.
    if (goldAfter < 0) return "the gold does not cover the cost";
    return nullptr;
}

struct Hint {
    std::string text;
    int size;
    std::string font;
};

// The first check that fails, in the order the player is told; nothing when the upgrade may start.
std::optional<Hint> refusalOf(const StandSpinner& s, std::int64_t shownGold, std::int64_t cost, int language) {
    const bool chinese = language == 0;
    TextTable& texts = *TextTable::getInstance();
    const char* refusal = nullptr;
    // A model missing from the catalogue (an edited table) cannot be upgraded into either.
    if (s.upgradeIndex < 1 || !s.upgradeKnown) {
        refusal = "upgrade.topLevel";
    } else if (s.upgraded) {
        refusal = "upgrade.upgradedAlready";
    } else if (s.upgradeOwned) {
        refusal = "upgrade.upgradeOwned";
    }
    if (refusal) return Hint{texts.text(refusal, language), chinese ? 40 : 25, Caption::fontFor(language)};
    // Gold equal to the cost is enough: 1000 shown for a cost of 1000 starts and drains to 0.
    if (shownGold >= cost) return std::nullopt;
    const std::string text =
        TextTable::fill(texts.text("upgrade.needGold", language), {std::to_string(static_cast<int>(cost))});
    return Hint{text, 40, Caption::fontFor(language)};
}

}  // namespace

// Each cost divides by 100 without remainder, which drainTick relies on when it takes a hundredth
// per tick. A price of 150 would drain 100 in all, as 150 / 100 gives 1.
std::int64_t shengjiLayer::getReduceGoldNumByLevel(int level) {
    switch (level) {
        case 1: return 100;
        case 2: return 1000;
        case 3: return 10000;
        case 4: return 100000;
        default: return 0;
    }
}

// Works from the store, so gold drained for show comes back: with 500 stored and 450 shown, the
// counter returns to 500.
void shengjiLayer::resetUpgradeData() {
    if (goldData) {
        goldDrainNode->stopAllActions();
        const std::int64_t gold = DataHandle::getInstance()->getAllSpinnerGold();
        changeGoldNumUI(gold);
        goldData->setTagN(gold);
        goldData->setNameN(0);
    }
    if (upgradeParticles) upgradeParticles->setVisible(false);
    // Stopping the bar also drops the call at the end of its sequence, so playSuccessEffect cannot
    // follow a cancelled upgrade.
    if (upgradeProgress) upgradeProgress->stopAllActions();
    if (upgradeSpinner) {
        upgradeSpinner->stopAllActions();
        upgradeSpinner->setRotation(0);
    }

    const StandSpinner s = readStand(upgradeSpinner);
    // A negative index is left open here; the button then answers with the top-level text.
    const bool blocked = s.upgraded || s.upgradeIndex == 0 || (s.upgradeIndex >= 1 && s.upgradeOwned);
    // Full or empty, so the next press does not take the bar for a paused upgrade.
    if (upgradeProgress) upgradeProgress->setPercentage(blocked ? 100 : 0);
    if (upgradeButton) upgradeButton->setEnabled(!blocked);
    if (upgradeBlockedMask) upgradeBlockedMask->setVisible(blocked && drawerClosed());

    if (newBadge) newBadge->setVisible(false);
    // The rays are children of the layer, so they do not go with the old spinner. addLightRay
    // picks its quarter by the length of this list, which therefore has to start empty for the
    // next upgrade.
    for (engine::Sprite* ray : lightRaySprites) ray->removeFromParent();
    lightRaySprites.clear();
}

engine::MenuItem* shengjiLayer::upgradeButtonItem() const {
    if (!upgradeButton || upgradeButton->getChildren().empty()) return nullptr;
    return dynamic_cast<engine::MenuItem*>(upgradeButton->getChildren().front());
}

bool shengjiLayer::upgradeButtonContains(engine::Vec2 point) const {
    const engine::MenuItem* item = upgradeButtonItem();
    if (!item) return false;
    // The item's box is in the menu's space; the menu is a child of this layer.
    return item->getBoundingBox().containsPoint(upgradeButton->convertToNodeSpace(convertToWorldSpace(point)));
}

// Resumes, refuses or starts an upgrade. A refusal leaves touchMode at 0, so moving or lifting the
// finger afterwards does not touch the actions.
void shengjiLayer::pressUpgradeButton(engine::Vec2 point) {
    // A disabled button still answers, with its refusal.
    if (!upgradeSpinner || !drawerClosed() || !upgradeButton || !upgradeButton->isVisible() ||
        !upgradeButtonContains(point) || !upgradeProgress || !goldData)
        return;
    const float percent = upgradeProgress->getPercentage();
    if (percent > 0 && percent < 100) {
        // A paused upgrade goes on; its gold was checked when it started.
        pauseUpgrade(false);
        touchMode = 1;
        return;
    }
    const StandSpinner stand = readStand(upgradeSpinner);
    if (stand.upgradeIndex >= 1 && !stand.upgradeKnown) {
        engine::warn("shengjiLayer: spinner %s upgrades into %d, which is not in the catalogue",
                     upgradeSpinner->getName().c_str(), stand.upgradeIndex);
    }
    const std::int64_t cost = getReduceGoldNumByLevel(stand.level);
    if (const std::optional<Hint> refusal = refusalOf(stand, goldData->getTagN(), cost, languageIndex)) {
        showTishiLabel(refusal->text, refusal->size, 10, refusal->font);
        return;
    }
    startUpgrade(cost);
    touchMode = 1;
}

void shengjiLayer::startUpgrade(std::int64_t cost) {
    if (newBadge) newBadge->setVisible(false);

    // A finger lifted after the last upgrade ended left these paused; stopping clears that.
    upgradeProgress->stopAllActions();
    // Above 0 from the start, so that a finger lifted at once leaves an upgrade that the next
    // press resumes instead of starting over.
    upgradeProgress->setPercentage(0.1f);
    std::vector<engine::FiniteTimeAction*> steps;
    // Nine rounds of 0.9 s and a 0.1 s rest reach 90 percent after 9 s; the last 1.1 s bring the
    // bar to 100 at 10.1 s, and the success call follows.
    for (int tenth = 1; tenth <= 9; ++tenth) {
        steps.push_back(engine::ProgressTo::create(0.9f, static_cast<float>(tenth * 10)));
        steps.push_back(engine::DelayTime::create(0.1f));
    }
    steps.push_back(engine::ProgressTo::create(1.1f, 100));
    steps.push_back(engine::CallFunc::create([this] { playSuccessEffect(); }));
    upgradeProgress->runAction(engine::Sequence::create(steps));

    upgradeSpinner->stopAllActions();
    // Slow at first and fast at the end; 3600 degrees are ten full turns, so the spinner finishes
    // upright.
    upgradeSpinner->runAction(engine::EaseExponentialIn::create(engine::RotateBy::create(kUpgradeSeconds, kSpinDegrees)));
    if (upgradeParticles) upgradeParticles->setVisible(true);
    QuickC::gradientToWhite(upgradeSpinner, kUpgradeSeconds);
    auto* ray = engine::Sequence::create(engine::DelayTime::create(1.0f), engine::CallFunc::create([this] { addLightRay(); }));
    // The rays come 6, 7, 8 and 9 s after the start: 5 s of waiting, then four rounds of 1 s.
    upgradeSpinner->runAction(
        engine::Sequence::create(engine::DelayTime::create(5.0f), engine::Repeat::create(ray, kLightRays)));

    goldData->setNameN(0);
    goldDrainNode->stopAllActions();
    auto* tick = engine::Sequence::create(engine::DelayTime::create(kDrainTickSeconds),
                                          engine::CallFunc::create([this, cost] { drainTick(cost); }));
    goldDrainNode->runAction(engine::Repeat::create(tick, kDrainTicks));
}

// Bar, spinner and drain node hold the timing of the upgrade. They stop and go on together, as
// otherwise gold would drain while the bar stood still.
void shengjiLayer::pauseUpgrade(bool paused) {
    for (engine::Node* node : std::initializer_list<engine::Node*>{upgradeProgress, upgradeSpinner, goldDrainNode}) {
        if (!node) continue;
        paused ? node->pauseActions() : node->resumeActions();
    }
    if (upgradeParticles) upgradeParticles->setVisible(!paused);
}

void shengjiLayer::moveOnUpgradeButton(engine::Vec2 point) { pauseUpgrade(!upgradeButtonContains(point)); }

// Lifting the finger pauses and does not cancel: the bar keeps its percentage, by which the next
// press knows to go on.
void shengjiLayer::releaseUpgradeButton() { pauseUpgrade(true); }

void shengjiLayer::addLightRay() {
    if (!upgradeSpinner) return;
    const engine::Vec2 at = upgradeSpinner->getPosition();
    engine::Sprite* ray = QuickC::addSprite("res/upgrade/guangxian_03.png", at.x, at.y, 1, this);
    if (!ray) return;
    // The ray turns about its left end, which lies on the spinner's centre.
    ray->setAnchorPoint(engine::Vec2(0, 0.5f));
    // One ray in each quarter: the n-th (from 0) turns between n * 90 - 90 and n * 90 - 1 degrees.
    const int n = static_cast<int>(lightRaySprites.size());
    // For n = 0 to 3 the ranges are -90 to -1, 0 to 89, 90 to 179 and 180 to 269; an empty result
    // falls back to the start of the range.
    const std::vector<int> angle = QuickC::getrandom(n * 90 - 90, n * 90 - 1, 1);
    ray->setRotation(static_cast<float>(angle.empty() ? n * 90 - 90 : angle.front()));
    lightRaySprites.push_back(ray);
}

// Moves a hundredth of the cost from shown to drained: a cost of 1000 moves 10 per tick. Their sum
// stays the same, so monitorAndUpdateGoldNum does not take the drain for a change in the store.
void shengjiLayer::drainTick(std::int64_t cost) {
    if (!goldData) return;
    const std::int64_t share = cost / kDrainTicks;
    const std::int64_t shown = goldData->getTagN() - share;
    changeGoldNumUI(shown);
    goldData->setTagN(shown);
    goldData->setNameN(goldData->getNameN() + share);
    engine::log("gold_label->gettag:%lld", static_cast<long long>(shown));
}

void shengjiLayer::playSuccessEffect() {
    engine::log("升级成功");
    // Until the upgrade is stored, a press would start another on the same spinner; the finger
    // still held has done its part and moving it no longer resumes anything.
    acceptsTouches = false;
    touchMode = 0;
    engine::Director::getInstance()->getAudioEngine().playEffect("res/mp3/shengji.mp3", false, 1.0f, 0.0f, 1.0f);
    // Without the flash there is no sequence to call upgradeSuccess, and touches would stay off.
    if (!whiteFlash) {
        upgradeSuccess();
        return;
    }
    // The spinner is swapped once the flash is fully in, 0.2 s after the start, so the white
    // covers the change.
    whiteFlash->runAction(engine::Sequence::create(engine::FadeIn::create(0.2f),
                                                   engine::CallFunc::create([this] { upgradeSuccess(); }),
                                                   engine::FadeOut::create(0.5f)));
}

void shengjiLayer::upgradeSuccess() {
    if (upgradeParticles) upgradeParticles->setVisible(false);
    if (!upgradeSpinner || !goldData) {
        acceptsTouches = true;
        return;
    }
    DataHandle* data = DataHandle::getInstance();
    const std::string upgraded = upgradeSpinner->getName();
    const std::string next = std::to_string(data->getSpinnerInfoFromPlist(upgraded, "SpinnerUpgradeIndex").asInt());
    // Gold earned since the last follow-up is kept, not overwritten by the shown amount.
    monitorAndUpdateGoldNum(0);
    // The tables may have changed during the ten seconds: all of it is stored, or nothing.
    if (const char* why = unstorable(upgraded, goldData->getTagN())) {
        engine::warn("shengjiLayer: the upgrade of spinner %s is not stored (%s); no gold is taken", upgraded.c_str(), why);
        resetUpgradeData();
        acceptsTouches = true;
        return;
    }
    {
        // The scope closes before the stand is renewed, so the flags and the gold are stored by
        // then.
        CommitScope commit;
        data->setSpinnerInfoToPlist(upgraded, "SpinnerIsUpgraded", true);
        data->setSpinnerInfoToPlist(next, "SpinnerIsUnLocked", true);
        addOrRefreshBackpacks();
        data->setAllSpinnerGold(static_cast<double>(goldData->getTagN()));
    }
    // Comes after the storing, since it resets the counter from the store; earlier, the counter
    // would jump back to the old gold.
    setNewUpgradeSpinner(next);
    // The reset inside setNewUpgradeSpinner hides the badge, so it has to be shown after that
    // call.
    if (newBadge) newBadge->setVisible(true);

    // While the guide is unfinished, touches come back at once and the wait and the ad below are
    // left out.
    if (!data->getIsGuideFinish()) {
        acceptsTouches = true;
        if (auto* home = dynamic_cast<Home*>(getParent())) home->openGuide(7);
        return;
    }
    // Touches stay off for this second as well; afterSuccess turns them on again.
    runAction(engine::Sequence::create(engine::DelayTime::create(1.0f), engine::CallFunc::create([this] { afterSuccess(); })));
}

void shengjiLayer::afterSuccess() {
    acceptsTouches = true;
    Public_universal* bridge = Public_universal::getInstance();
    if (!bridge->connectedToNetwork()) return;
    // With no ad ready one is requested instead, so a later upgrade may find it.
    if (bridge->isInterstitialAdReady()) {
        engine::log("98745显示广告");
        bridge->showInterstitialAd();
    } else {
        bridge->createAndLoadInterstitial();
    }
}
