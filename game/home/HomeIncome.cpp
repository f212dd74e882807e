/*
 * Turns the rotation of the spinners into gold and runs the timed work of the Home screen. The
 * frame update reads the main spinner's angle, fixes the slot multiplier, then lets the main and
 * slot counters add to one optional sum that is stored afterwards. Both counters measure turning
 * by comparing the current angle with samples kept from earlier frames, so their first calls only
 * fill those samples. Speed effects, slot offers and sounds follow, and timers for server time,
 * prop countdown and flying coins close the frame. The coins read the angle history left by the
 * main counter, so they must run after it.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/BezierTo.h"
#include "engine/actions/ProgressTo.h"
#include "engine/actions/RemoveSelf.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Speed.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ArmatureAnimation.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/QuickC.h"

namespace {

// Twenty whole turns: 20 * 360 degrees.
constexpr double kSlotPayoutDegrees = 7200;
constexpr std::size_t kMaxTickSounds = 30;
constexpr int kPropSeconds = 30;
// Slot i's Speed action is looked up under tag 1000 + i, so whatever starts that action has to use
// the same sum.
constexpr int kSlotSpeedTagBase = 1000;

/// Truncates toward zero like a C cast, saturating instead of overflowing.
template <typename Int>
Int truncTo(double v) {
    // Both limits as doubles: the maximum of a 64-bit int rounds up to 2^63, itself out of range.
    constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
    // The minimum is a negative power of two and exact as a double, so its negation is exactly one
    // past the maximum: 2147483648 for a 32-bit int. 2147483647.5 is still below it and truncates
    // to a valid 2147483647.
    constexpr double kHigh = -kLow;
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v <= kLow) return std::numeric_limits<Int>::min();
    if (v >= kHigh) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

int truncToInt(double v) { return truncTo<int>(v); }

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // Two numbers overflow only when their signs agree, so the sign of b alone tells which
        // limit was passed.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// The main spinner earns this much per whole turn; a slot payout is based on a tenth of it.
int spinnerBuff(const std::string& spinnerId) {
    return DataHandle::getInstance()->getSpinnerInfoFromPlist(spinnerId, "SpinnerBuff").asInt();
}

bool goldPropRuns() { return DataHandle::getInstance()->getCurrentGoldPropTime() > 0; }

/// Locked and not yet offered.
bool slotStillClosed(const std::vector<CardslotDataHandle>& slots, std::size_t position) {
    // A position past the end counts as not closed, so callers may ask about slot 4 while fewer
    // slots are loaded.
    return position < slots.size() && !slots[position].isSlotUnLocked && !slots[position].isCanUnLocked;
}

// Neighbouring ids share a sound, and both ends of a range belong to it: 10007 plays
// tuoluo10002.mp3. An id outside the table names its own file, so 10040 gives tuoluo10040.mp3.
std::string tickSoundFile(const std::string& spinnerId) {
    struct Range {
        std::int64_t first;
        std::int64_t last;
        const char* file;
    };
    static constexpr Range kRanges[] = {
        {9996, 10004, "res/mp3/tuoluo10001.mp3"},  {10005, 10009, "res/mp3/tuoluo10002.mp3"},
        {10010, 10014, "res/mp3/tuoluo10003.mp3"}, {10015, 10019, "res/mp3/tuoluo10004.mp3"},
        {10020, 10024, "res/mp3/tuoluo10005.mp3"}, {10025, 10029, "res/mp3/tuoluo10006.mp3"},
        {10030, 10034, "res/mp3/tuoluo10007.mp3"}, {10035, 10039, "res/mp3/tuoluo10008.mp3"},
    };
    const std::int64_t number = QuickC::str2int(spinnerId);
    for (const Range& range : kRanges) {
        if (number >= range.first && number <= range.last) return range.file;
    }
    return "res/mp3/tuoluo" + spinnerId + ".mp3";
}

// The endless rotation adds each frame's share to the node's float angle; unbounded, that
// angle would round the shares away within days of play. Whole turns are dropped where the
// turning is counted, so the angle stays below one turn and every share is kept exactly.
double keepBelowOneTurn(engine::Node& spinner, double rotation) {
    // fmod keeps the sign: 725 becomes 5 and -370 becomes -10. Its result is exact and fits a
    // float, so the returned value equals the angle written to the node and a resting spinner
    // shows no false movement in the next frame.
    const double wrapped = std::fmod(rotation, 360.0);
    if (wrapped != rotation) spinner.setRotation(static_cast<float>(wrapped));
    return wrapped;
}

// An empty sum means that nothing paid in this frame, and the caller then skips the store write. A
// payment of 0 still fills it.
void addEarning(std::optional<std::int64_t>& earned, std::int64_t amount) {
    earned = saturatingAdd(earned.value_or(0), amount);
}

/// One integer of low..high inclusive; low when the range is empty.
int randomIn(int low, int high) {
    const std::vector<int> drawn = QuickC::getrandom(low, high, 1);
    return drawn.empty() ? low : drawn.front();
}

}  // namespace

void Home::offerSlot(int position) {
    // Stored before the refresh, so that a refresh reading the store already finds the offer.
    DataHandle::getInstance()->setCardslotInfoToPlist(position, "isCanUnLocked", engine::Value(true));
    addOrRefreshSlots();
}

void Home::refreshServerTime() {
    // The reply may come after this screen is gone: the callback holds nothing of it. One that
    // comes after the game went away and came back carries a time from after the time away;
    // stored, it would let the payout of that time away measure nothing.
    std::shared_ptr<const unsigned> returns = foregroundReturns;
    // The pointer follows the live counter while askedAfter keeps its value at the time of asking.
    // Asked at 3 and answered at 4, the reply is dropped.
    DataHandle::getInstance()->requestServerTime([returns, askedAfter = *returns](const std::string& time) {
        if (*returns != askedAfter) {
            engine::log("server time: a reply asked before the game went away; not stored");
            return;
        }
        DataHandle* data = DataHandle::getInstance();
        // An empty reply falls back to the device's own time.
        data->setServerTime(time.empty() ? data->getCurrentSystemTime() : time);
    });
}

void Home::adjustCircleNumUpdate(float dt) {
    const double rot = mainSpinner ? static_cast<double>(mainSpinner->getRotation()) : 0.0;
    double lastDelta = 0;
    // Must come before countSlotTurns, which multiplies its payouts by the bonus set here.
    updateSlotSuitBonus();
    // Every payment of the frame is stored at once: each store write syncs to disk, and the
    // counter drawn in between would never be shown.
    std::optional<std::int64_t> earned;
    const bool moved = countMainTurns(rot, lastDelta, earned);
    countSlotTurns(earned);
    // Gold stored at the 64-bit limit stays there instead of overflowing.
    if (earned) setCurrentGoldNum(saturatingAdd(DataHandle::getInstance()->getAllSpinnerGold(), *earned));
    // Degrees per second: 17 degrees in a 1/60 s frame is 1020 and shows the effects. lastDelta
    // stays 0 when the spinner rests or reverses, which hides them, and the test of dt prevents a
    // division by zero.
    showSpeedEffects(dt > 0 && lastDelta / static_cast<double>(dt) > 1000);
    offerSlotsByProgress(dt);
    if (boxNumLabel) {
        const int boxes = DataHandle::getInstance()->getCurrentBoxNum();
        // The label's tag holds the count last drawn, so the text is rebuilt only when the number
        // changes.
        if (boxNumLabel->getTag() != boxes) {
            boxNumLabel->setTag(boxes);
            showBoxCount(boxes);
        }
    }
    playTickSound(rot);
    serverTimeTimer += dt;
    if (serverTimeTimer > 5) {
        // Subtracting instead of zeroing carries the surplus over: 5.02 leaves 0.02. After a 12
        // second frame the timer fires in this frame and again in the next, since one call fires
        // it once at most.
        serverTimeTimer -= 5;
        refreshServerTime();
    }
    propSecondTimer += dt;
    if (propSecondTimer > 1) {
        propSecondTimer -= 1;
        countPropsDown();
    }
    coinFlightTimer += dt;
    if (coinFlightTimer > 1) {
        coinFlightTimer -= 1;
        if (moved) throwCoins();
    }
}

// The bonus needs a spinner in each slot, no number above 10040, and one common remainder by five.
// Remainders 0 to 3 double the slot payouts and remainder 4 gives four times: 10005 and 10010
// together yield 4. An empty slot list or any mismatch gives 1.
void Home::updateSlotSuitBonus() {
    int first = -1;
    bool matched = !cardSlots.empty();
    for (const CardslotDataHandle& slot : cardSlots) {
        const std::int64_t number = slot.spinnerNode ? QuickC::str2int(slot.currentSlotSpinnerId) : 0;
        if (!slot.spinnerNode || number > 10040) {
            matched = false;
            break;
        }
        // The added 5 lifts negative remainders: 9999 - 10001 is -2, which becomes 3 rather than
        // -2. This also keeps -1 free to mean that no slot has been read yet.
        const int remainder = static_cast<int>(((number - 10001) % 5 + 5) % 5);
        if (first < 0) first = remainder;
        if (remainder != first) matched = false;
    }
    slotSuitBonus = matched ? (first <= 3 ? 2 : 4) : 1;
}

// The history holds the degrees gathered towards the next turn, then the two latest differing
// angles. The first calls build it up and return false. Later the result tells whether the angle
// changed, even for a movement that was not counted.
bool Home::countMainTurns(double rot, double& lastDelta, std::optional<std::int64_t>& earned) {
    std::vector<double>& r = mainRotationHistory;
    if (r.empty()) {
        r.push_back(0.0);
        return false;
    }
    if (r.size() == 1) {
        r.push_back(rot);
        return false;
    }
    if (r.size() == 2) {
        if (rot != r[1]) r.push_back(rot);
        return false;
    }
    const double prev = r[2];
    if (rot == prev) return false;

    // Movement counts only when it continues the direction of the previous step. For 10, 20, 35
    // the last 15 degrees count; for 10, 20, 15 the reversal adds nothing, and counting resumes
    // with the next step down.
    const bool steady = (rot > prev && r[1] < prev) || (rot < prev && r[1] > prev);
    if (steady) {
        const double delta = std::fabs(rot - prev);
        double a = r[0] + delta;
        if (a >= 360) {
            // A fast frame may complete several turns: 730 degrees pay 2 turns and leave 10. With
            // a buff of 30 and the gold prop running that is 2 * 30 * 2 = 120 gold.
            const int turns = truncToInt(a / 360);
            a -= turns * 360.0;
            const std::int64_t buff = mainSpinner ? spinnerBuff(mainSpinner->getName()) : 0;
            addEarning(earned, std::int64_t{turns} * buff * (goldPropRuns() ? 2 : 1));
        }
        r[0] = a;
        lastDelta = delta;
        // Loaded once from the store: element 0 is the turn count at the last store write, element
        // 1 the lifetime degrees. Partial turns are not stored, so a restart begins at a whole
        // turn.
        if (circleTotals.size() < 2) {
            const double stored = DataHandle::getInstance()->getAllCircleNum();
            circleTotals = {stored, stored * 360};
        }
        circleTotals[1] += lastDelta;
    }
    r = {r[0], prev, rot};

    if (circleTotals.size() >= 2) {
        // Whole turns in 64 bits: counted in 32-bit degrees they would stop at 5965232 turns.
        const auto turns = truncTo<std::int64_t>(circleTotals[1] / 360);
        // Comparing whole turns limits the write to once per completed turn: going from 12.01 to
        // 12.9 stores nothing, reaching 13.001 stores 13.
        if (turns > truncTo<std::int64_t>(circleTotals[0])) {
            circleTotals[0] = circleTotals[1] / 360;
            DataHandle::getInstance()->setAllCircleNum(
                static_cast<double>(std::min<std::int64_t>(turns, std::numeric_limits<int>::max())));
            // 36360 degrees are 101 turns. The test runs only when a turn completes, and
            // slotStillClosed ends it once the offer is made.
            if (circleTotals[1] >= 36360 && slotStillClosed(cardSlots, 1)) offerSlot(1);
        }
    }
    return true;
}

// The vector holds two halves of n entries: the last angle of each slot, then its degrees gathered
// towards a payout. The first call fills it with zeros and counts nothing.
void Home::countSlotTurns(std::optional<std::int64_t>& earned) {
    std::vector<double>& s = slotRotationSamples;
    const std::size_t n = cardSlots.size();
    if (s.empty()) {
        s.assign(2 * n, 0.0);
        return;
    }
    // The indexing below reaches s[2n - 1], so the reset has to leave two entries per slot
    // whenever the slot count changes.
    if (s.size() != 2 * n) resetSlotAngleVec();
    for (std::size_t i = 0; i < n; ++i) {
        const CardslotDataHandle& slot = cardSlots[i];
        if (!slot.spinnerNode) continue;
        const double r = static_cast<double>(slot.spinnerNode->getRotation());
        const double previous = s[i];
        // The wrapped angle is kept for the next frame while this frame's step uses the raw one:
        // 355 to 365 counts 10 and keeps 5, and a later reading of 15 counts 10 again.
        s[i] = keepBelowOneTurn(*slot.spinnerNode, r);
        if (r == previous) continue;
        double acc = s[n + i] + std::fabs(r - previous);
        if (acc > kSlotPayoutDegrees) {
            // Integer division drops the rest, with 1 as the floor: a buff of 25 gives 2 and a
            // buff of 5 gives 1. With suit bonus 4 and the gold prop, a buff of 25 pays 2 * 2 * 4
            // = 16.
            const std::int64_t k = std::max(spinnerBuff(slot.currentSlotSpinnerId) / 10, 1);
            const std::int64_t m = slotSuitBonus;
            if (goldPropRuns()) {
                addEarning(earned, k * 2 * m);
            } else {
                if (i < slotPayoutArmatures.size() && slotPayoutArmatures[i]) {
                    slotPayoutArmatures[i]->setVisible(true);
                    slotPayoutArmatures[i]->getAnimation()->playWithIndex(0);
                }
                addEarning(earned, k * m);
            }
            // The excess carries over to the next payout: 7205 leaves 5.
            acc -= kSlotPayoutDegrees;
        }
        s[n + i] = acc;
    }
}

void Home::showSpeedEffects(bool show) {
    for (engine::Node* node : speedEffectArmatures) node->setVisible(show);
    for (engine::Node* node : speedEffectParticles) node->setVisible(show);
}

void Home::offerSlotsByProgress(float dt) {
    DataHandle* data = DataHandle::getInstance();
    // The closed test comes first, so the gold is read from the store only while the slot still
    // waits for its offer.
    if (slotStillClosed(cardSlots, 2) && data->getAllSpinnerGold() >= 10000) offerSlot(2);
    slotThreeCheckTimer += dt;
    if (slotThreeCheckTimer > 5) {
        slotThreeCheckTimer -= 5;
        if (slotStillClosed(cardSlots, 3) && data->getCurrentUnLockSpinnerNum() >= 4) offerSlot(3);
    }
    if (slotStillClosed(cardSlots, 4) && data->getAllSpinnerGold() >= 999999) offerSlot(4);
}

void Home::playTickSound(double rot) {
    // The sound starts once per turn, in the half from 1 to 179 degrees; the latch opens again at
    // 0 or from 180 on. abs makes turning the other way work alike: -370 gives 10.
    const int q = std::abs(truncToInt(rot) % 360);
    if (q >= 180 || q == 0) {
        halfTurnSoundLatch = false;
        return;
    }
    if (halfTurnSoundLatch) return;
    halfTurnSoundLatch = true;
    const std::string file = tickSoundFile(DataHandle::getInstance()->getCurrentSpinnerId());
    engine::log("陀螺音效%s", file.c_str());
    engine::AudioEngine& audio = engine::Director::getInstance()->getAudioEngine();
    spinSoundIds.push_back(audio.playEffect(file, false, 1.0f, 0.0f, 1.0f));
    // The oldest sound is stopped before its id is dropped, because afterwards nothing here could
    // reach it.
    while (spinSoundIds.size() > kMaxTickSounds) {
        audio.stopEffect(spinSoundIds.front());
        spinSoundIds.erase(spinSoundIds.begin());
    }
}

void Home::countPropsDown() {
    DataHandle* data = DataHandle::getInstance();
    const int goldBefore = data->getCurrentGoldPropTime();
    const int speedBefore = data->getCurrentAutoSpeedPropTime();
    const int goldTime = std::max(goldBefore - 1, 0);
    const int speedTime = std::max(speedBefore - 1, 0);
    // Writing an unchanged time (no prop running) would only cost disk syncs, twice a second.
    CommitScope commit;
    if (goldTime != goldBefore) data->setCurrentGoldPropTime(goldTime);
    if (speedTime != speedBefore) data->setCurrentAutoSpeedPropTime(speedTime);
    bool anySpinner = false;
    for (std::size_t i = 0; i < cardSlots.size(); ++i) {
        const CardslotDataHandle& slot = cardSlots[i];
        engine::ParticleSystem* goldParticles = i < slotGoldPropParticles.size() ? slotGoldPropParticles[i] : nullptr;
        if (!slot.spinnerNode) {
            if (goldParticles) goldParticles->setVisible(false);
            continue;
        }
        anySpinner = true;
        const bool fast = speedTime >= 1;
        // The cast gives null when the slot has no such action, and the slot is then skipped.
        // Speeds are set again on each countdown, so a spinner placed while the prop runs catches
        // up at the next one.
        if (auto* speed = dynamic_cast<engine::Speed*>(slot.spinnerNode->getActionByTag(kSlotSpeedTagBase +
                                                                                          static_cast<int>(i)))) {
            speed->setSpeed(fast ? 2.0f : 1.0f);
        }
        if (slot.cellNode && slot.cellNode->getChildrenCount() > 0) slot.cellNode->getChildren().front()->setVisible(fast);
        if (goldParticles) goldParticles->setVisible(goldTime >= 1);
    }
    // Also hidden when no slot holds a spinner any more, so the picture cannot outlive the prop.
    if (speedPropEffect) speedPropEffect->setVisible(anySpinner && speedTime >= 1);
}

void Home::throwCoins() {
    const std::vector<double>& r = mainRotationHistory;
    // Until the history holds two angles there is no direction to read.
    if (!mainSpinner || r.size() != 3) return;
    const float height = visibleSize.height;
    const float spinnerY = mainSpinner->getPositionY();
    // A growing angle sends the coins to the left half of the 768 wide area, a falling one to the
    // right half.
    const bool clockwise = r[2] > r[1];
    for (int coin = 0; coin < 10; ++coin) {
        const int x = clockwise ? randomIn(0, 384) : randomIn(384, 768);
        const int y = randomIn(truncToInt(spinnerY - 300), truncToInt(height - 200));
        // Half of the ten tries are dropped on average, so about five coins fly per throw.
        if (randomIn(1, 100) <= 50) continue;
        engine::Sprite* sprite = QuickC::addSprite("res/mainInterFace/bi_03.png", 384, spinnerY, 5, this);
        if (!sprite) continue;
        const engine::Vec2 target(static_cast<float>(x), static_cast<float>(y));
        engine::BezierConfig path{target, target, engine::Vec2(384, height - 200)};
        // Each coin removes itself after its one second flight, so sprites do not pile up on the
        // screen.
        sprite->runAction(engine::Sequence::create(engine::BezierTo::create(1, path), engine::RemoveSelf::create()));
    }
}

void Home::useSpeedProp() { startProp(0); }

void Home::useGoldProp() { startProp(1); }

// The argument is 0 for speed and 1 for gold, and also picks the time bar. Without a prop in stock
// nothing happens. The time is set, not added: starting another with 12 seconds left gives 30, not
// 42.
void Home::startProp(int which) {
    DataHandle* data = DataHandle::getInstance();
    const bool speed = which == 0;
    const int count = speed ? data->getCurrentAutoSpeedPropNum() : data->getCurrentGoldPropNum();
    if (count < 1) return;
    // The prop is taken and its time started in one commit.
    CommitScope commit;
    if (speed) {
        data->setCurrentAutoSpeedPropTime(kPropSeconds);
    } else {
        data->setCurrentGoldPropTime(kPropSeconds);
    }
    if (static_cast<std::size_t>(which) < propTimeBars.size() && propTimeBars[which]) {
        engine::ProgressTimer* bar = propTimeBars[which];
        bar->setPercentage(100);
        // Ends the countdown of a prop still running, which would otherwise move the same bar
        // alongside the new one.
        bar->stopAllActions();
        bar->runAction(engine::ProgressTo::create(static_cast<float>(kPropSeconds), 0));
    }
    if (speed) {
        data->setCurrentAutoSpeedPropNum(count - 1);
    } else {
        data->setCurrentGoldPropNum(count - 1);
    }
    changePropNumUI(count - 1, which);
}
