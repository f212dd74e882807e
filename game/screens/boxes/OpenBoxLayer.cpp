/*
 * Opens one box as soon as the layer is entered: prizes are drawn, paid into the store and shown
 * as bubbles flying out from the centre. prizeRecord notes what each prize paid, so that a
 * reopening after a rewarded video can take that back and return the box. A reopening then closes
 * this layer and does not draw again here. drawNumbers also sets goldPrizeAmount and so has to run
 * before payPrizes. The box screen is the parent and is refreshed on closing.
 */
#include "screens/boxes/OpenBoxLayer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/MoveBy.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/boxes/kaixiangLayer.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

constexpr const char* kReopenEvent = "_GADRewardBasedVideoAd_ReopenBox_Callback";
constexpr int kPrizeCount = 5;
// Compared with <=, so counts of 0, 1 and 2 still allow an offer and 3 does not.
constexpr int kMostVideosBeforeReopen = 2;
constexpr int kGuideStep = 4;
constexpr float kGuideDelay = 0.5f;
constexpr std::int64_t kGuideGoldTarget = 195;
constexpr float kSpinnerPictureScale = 0.3f;

// What the guide's first box holds, slot by slot: a gold prop, a speed prop, three gold prizes.
constexpr int kGuideNumbers[kPrizeCount] = {75, 80, 1, 1, 1};

// Positions in prizeRecord. kFirstSpinner has to stay last, because further spinners are appended
// behind it and everything from there on is read as a spinner number.
enum Record : std::size_t { kGold, kGoldProps, kSpeedProps, kDiamonds, kFirstSpinner };

// Highest number of each band, in the order they are tried; above the last comes a spinner.
constexpr int kLastGold = 71;
constexpr int kLastGoldProp = 78;
constexpr int kLastSpeedProp = 86;
// Of the numbers 0 to 99, gold takes 72, gold props 7, speed props 8 and diamonds 10, which leaves
// 97, 98 and 99 for a spinner.
constexpr int kLastDiamond = 96;

// Slots 0 and 1 lie left and right of the centre, 2 above, 3 and 4 below. The clamp keeps other
// numbers from reading outside the array.
engine::Vec2 prizeSlot(int slot, float h) {
    const engine::Vec2 slots[kPrizeCount] = {
        {134, h / 2}, {634, h / 2}, {384, h / 2 + 280}, {234, h / 2 - 250}, {534, h / 2 - 250}};
    return slots[std::clamp(slot, 0, kPrizeCount - 1)];
}

// Up 5, back, down 5 and back: the moves add up to 0, so the bubble does not drift however often
// the two-second round repeats.
engine::Action* bob() {
    return engine::RepeatForever::create(
        engine::Sequence::create(engine::MoveBy::create(0.5f, {0, 5}), engine::MoveBy::create(0.5f, {0, -5}),
                                 engine::MoveBy::create(0.5f, {0, -5}), engine::MoveBy::create(0.5f, {0, 5})));
}

// One more of a count the store holds; a count at its 32-bit limit stays there, and the
// prize then pays (and records) nothing.
int paidOne(int (DataHandle::*get)(), void (DataHandle::*set)(int)) {
    // The result, 1 or 0, goes into prizeRecord, so a prize that could not be added is not taken
    // back later.
    DataHandle* data = DataHandle::getInstance();
    const int held = (data->*get)();
    if (held == std::numeric_limits<int>::max()) return 0;
    (data->*set)(held + 1);
    return 1;
}

// A prize raised a lifetime total too; a box given back has earned nothing.
void lowerLifetime(std::int64_t (DataHandle::*get)(), void (DataHandle::*set)(double), int paid) {
    if (paid <= 0) return;
    DataHandle* data = DataHandle::getInstance();
    const std::int64_t total = (data->*get)();
    (data->*set)(static_cast<double>(total > paid ? total - paid : 0));
}

}  // namespace

OpenBoxLayer* OpenBoxLayer::create() { return engine::createNode<OpenBoxLayer>(); }

bool OpenBoxLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

kaixiangLayer* OpenBoxLayer::boxScreen() const { return dynamic_cast<kaixiangLayer*>(getParent()); }

void OpenBoxLayer::onEnter() {
    SceneLayer::onEnter();
    addButtons();
    const std::vector<int> numbers = drawNumbers();
    auto* data = DataHandle::getInstance();
    {
        CommitScope commit;
        payPrizes(numbers);
        data->setCurrentBoxNum(data->getCurrentBoxNum() - 1);
    }
    if (auto* particles = engine::ParticleSystem::create("res/ani/kaixiangzi02/kaixiangzi02.plist")) {
        particles->setPosition(384, visibleSize.height / 2);
        addChild(particles, 6);
    }
}

void OpenBoxLayer::addButtons() {
    const std::string folder = "res/" + Public_universal::getInstance()->getRootPath();
    const float h = visibleSize.height;
    okMenu = QuickC::addMenuImage(
        folder + "ok01_03.png", folder + "ok02_03.png", 384, h / 2 - 440, 1, this, [this](engine::Ref*) { close(); },
        false);
    reopenMenu = QuickC::addMenuImage(
        folder + "chongkai01_03.png", folder + "chongkai02_03.png", 384, h / 2, 1, this,
        [this](engine::Ref*) { askReopen(); }, false);
    // The button shows only if a video is ready at this moment. When an offer is allowed but no
    // video is ready, loading starts here; this layer does not look again, so its button stays
    // hidden.
    const bool offer = mayOfferReopen();
    auto* bridge = Public_universal::getInstance();
    const bool ready = offer && bridge->isRewardBasedVideoAdReady();
    if (offer && !ready) bridge->createAndLoadRewardBasedVideo();
    if (reopenMenu) reopenMenu->setVisible(ready);
}

bool OpenBoxLayer::mayOfferReopen() const {
    auto* data = DataHandle::getInstance();
    return Public_universal::getInstance()->connectedToNetwork() &&
           data->getTodayWatchVideoAdTimes() <= kMostVideosBeforeReopen && data->getIsGuideFinish();
}

// Besides the numbers this sets goldPrizeAmount, one amount shared by all gold prizes of the box:
// if it is 40, three gold prizes pay 120.
std::vector<int> OpenBoxLayer::drawNumbers() {
    auto* data = DataHandle::getInstance();
    std::vector<int> numbers = QuickC::getrandom(0, 99, kPrizeCount);
    if (data->getIsGuideFinish()) {
        goldPrizeAmount = QuickC::getrandom(10, 100, 1).front();
        return numbers;
    }
    numbers.assign(std::begin(kGuideNumbers), std::end(kGuideNumbers));
    // Home is looked up when the delay ends, as the parent of the box screen; if either is
    // missing, no guide step opens.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kGuideDelay), engine::CallFunc::create([this] {
            if (auto* home = dynamic_cast<Home*>(boxScreen() ? boxScreen()->getParent() : nullptr))
                home->openGuide(kGuideStep);
        })));
    // Three gold prizes lift the gold to the guide's target; a player who is already past it
    // gets nothing rather than losing gold to a prize.
    // Clamped, not wrapped: a richer player must not read as a poor one.
    const auto gold = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        data->getAllSpinnerGold(), std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // With 30 gold each prize is (195 - 30) / 3 = 55, and three of them reach 195. With 400 the
    // quotient is -68 and max turns it into 0.
    goldPrizeAmount = std::max<std::int32_t>(0, static_cast<std::int32_t>((kGuideGoldTarget - gold) / 3));
    return numbers;
}

void OpenBoxLayer::payPrizes(const std::vector<int>& numbers) {
    prizeRecord.assign(kFirstSpinner + 1, 0);
    for (int j = 0; j < kPrizeCount && j < static_cast<int>(numbers.size()); ++j) producePropByrandomNum(numbers[j], j);
}

// Bands are tried in rising order, so each test needs only its upper bound: 75 is above 71 and
// falls to gold props, which end at 78. A prize that could not be paid is still shown.
void OpenBoxLayer::producePropByrandomNum(int number, int slot) {
    if (prizeRecord.size() <= kFirstSpinner) prizeRecord.resize(kFirstSpinner + 1, 0);
    auto* data = DataHandle::getInstance();
    if (number <= kLastGold) {
        // Gold at the 64-bit limit (or stored past it) stays as stored; the record holds what
        // was paid.
        constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
        const std::int64_t held = data->getAllSpinnerGold();
        const std::int64_t paid = held < kMost ? std::min<std::int64_t>(goldPrizeAmount, kMost - held) : 0;
        if (paid > 0) data->setAllSpinnerGold(static_cast<double>(held + paid));
        prizeRecord[kGold] += static_cast<int>(paid);
        showPrize("res/openBox/BI.png", 1, slot);
    } else if (number <= kLastGoldProp) {
        prizeRecord[kGoldProps] += paidOne(&DataHandle::getCurrentGoldPropNum, &DataHandle::setCurrentGoldPropNum);
        showPrize("res/openBox/qian.png", 1, slot);
    } else if (number <= kLastSpeedProp) {
        prizeRecord[kSpeedProps] +=
            paidOne(&DataHandle::getCurrentAutoSpeedPropNum, &DataHandle::setCurrentAutoSpeedPropNum);
        showPrize("res/openBox/jiasu_03.png", 1, slot);
    } else if (number <= kLastDiamond) {
        prizeRecord[kDiamonds] += paidOne(&DataHandle::getCurrentDiamondNum, &DataHandle::setCurrentDiamondNum);
        showPrize("res/openBox/zuanshi_03.png", 1, slot);
    } else {
        paySpinner(slot);
    }
}

void OpenBoxLayer::paySpinner(int slot) {
    const std::vector<SpinnerModel> spinners = DataHandle::getInstance()->getSpinnerAllInfoFromPlist();
    std::vector<std::size_t> locked;
    for (std::size_t i = 0; i < spinners.size(); ++i)
        if (!spinners[i].isUnLocked) locked.push_back(i);
    // With every spinner owned, another number is drawn from 0 to kLastDiamond. That range leaves
    // out the spinner band, so the call cannot come back here.
    if (locked.empty()) {
        producePropByrandomNum(QuickC::getrandom(0, kLastDiamond, 1).front(), slot);
        return;
    }
    const SpinnerModel& won = spinners[locked[QuickC::getrandom(0, static_cast<int>(locked.size()) - 1, 1).front()]];
    DataHandle::getInstance()->setSpinnerInfoToPlist(QuickC::int2str(won.spinnerIndex), "SpinnerIsUnLocked", true);
    // The first spinner fills the fixed place and later ones are appended: 10005 followed by 10010
    // gives six entries, with these two at positions 4 and 5.
    if (prizeRecord[kFirstSpinner] == 0)
        prizeRecord[kFirstSpinner] = won.spinnerIndex;
    else
        prizeRecord.push_back(won.spinnerIndex);
    showPrize(won.spinnerPrefer, kSpinnerPictureScale, slot);
}

void OpenBoxLayer::showPrize(const std::string& picture, float scale, int slot) {
    engine::Sprite* bubble = QuickC::addSprite("res/openBox/qipao.png", 384, visibleSize.height / 2, 1, this);
    if (!bubble) return;
    const engine::Size size = bubble->getContentSize();
    if (engine::Sprite* prize = QuickC::addSprite(picture, size.width / 2, size.height / 2, 1, bubble))
        prize->setScale(scale);
    // The bobbing has no end, so a call-back starts it after the move instead of it being part of
    // the sequence.
    bubble->runAction(engine::Sequence::create(engine::DelayTime::create(0),
                                               engine::MoveTo::create(0.2f, prizeSlot(slot, visibleSize.height)),
                                               engine::CallFunc::create([bubble] { bubble->runAction(bob()); })));
}

// Undoes the opening entry by entry. The record is not cleared, so this must run once per opening;
// reopen closes the layer right afterwards.
void OpenBoxLayer::deleteLastBoxPrize() {
    auto* data = DataHandle::getInstance();
    CommitScope commit;
    for (std::size_t i = 0; i < prizeRecord.size(); ++i) {
        const int paid = prizeRecord[i];
        // Nothing paid, nothing written: a key the opening never touched stays as it was.
        if (paid == 0) continue;
        switch (i) {
            case kGold:
                data->setAllSpinnerGold(
                    static_cast<double>(std::max<std::int64_t>(data->getAllSpinnerGold(), 0) - paid));
                lowerLifetime(&DataHandle::getHistoryAllGoldNum, &DataHandle::setHistoryAllGoldNum, paid);
                break;
            case kGoldProps: data->setCurrentGoldPropNum(data->getCurrentGoldPropNum() - paid); break;
            case kSpeedProps: data->setCurrentAutoSpeedPropNum(data->getCurrentAutoSpeedPropNum() - paid); break;
            case kDiamonds:
                data->setCurrentDiamondNum(data->getCurrentDiamondNum() - paid);
                lowerLifetime(&DataHandle::getHistoryAllDiamondNum, &DataHandle::setHistoryAllDiamondNum, paid);
                break;
            // From kFirstSpinner on an entry is a spinner's number and not an amount; that spinner
            // is locked again.
            default:
                if (paid > 0) data->setSpinnerInfoToPlist(QuickC::int2str(paid), "SpinnerIsUnLocked", false);
                break;
        }
    }
}

void OpenBoxLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
    // The call-back holds a bare pointer to this layer, so the listener has to be removed when the
    // layer exits.
    engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
        kReopenEvent, [this](engine::EventCustom*) { reopen(); });
}

void OpenBoxLayer::onExitTransitionDidStart() {
    SceneLayer::onExitTransitionDidStart();
    engine::Director::getInstance()->getEventDispatcher().removeCustomEventListeners(kReopenEvent);
}

void OpenBoxLayer::askReopen() {
    PopupLayer::create(
        TextTable::getInstance()->text("box.reopenOffer"),
        [this] {
            // Hidden once the offer is accepted, so the same box cannot ask for a second video.
            // The box itself is reopened only when kReopenEvent arrives.
            if (reopenMenu) reopenMenu->setVisible(false);
            Public_universal::getInstance()->showRewardBasedVideoAd(true);
        },
        this, false, 40, 30);
}

void OpenBoxLayer::reopen() {
    auto* data = DataHandle::getInstance();
    {
        // Encloses the scope inside deleteLastBoxPrize, so that the prizes taken back, the video
        // counted and the box returned belong to one commit.
        CommitScope commit;
        deleteLastBoxPrize();
        data->setTodayWatchVideoAdTimes(data->getTodayWatchVideoAdTimes() + 1);
        data->setCurrentBoxNum(data->getCurrentBoxNum() + 1);
        // The box handed back is not a newly earned one, so the lifetime total gives up one.
        lowerLifetime(&DataHandle::getHistoryAllBoxNum, &DataHandle::setHistoryAllBoxNum, 1);
    }
    close();
}

void OpenBoxLayer::close() {
    // Fetched before the removal, because afterwards the layer has no parent to ask.
    kaixiangLayer* screen = boxScreen();
    // Closed from its own button or event call-back: it lives until the frame ends.
    retain();
    autorelease();
    removeFromParent(true);
    if (screen) screen->refreshLayer();
}
