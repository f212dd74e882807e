#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "data/LittleGiftTimer.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/RefPtr.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventCustom.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerCustom.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

// Above every screen opened over Home (the settings screen stands at 35): the game may come
// back to the foreground with any of them open.
constexpr int kDialogZ = 40;
constexpr const char* kPayoutName = "hangUpGold";
constexpr int kDialogFont = 40;
// One gold per this many seconds away with a single occupied slot (or none).
constexpr int kSecondsPerGold = 300;

// Share of the purse paid at once without a network, by the time away in seconds.
float reducedShare(double away) {
    if (away <= 3600) return 0.0f;
    if (away <= 7200) return 0.2f;
    if (away <= 10800) return 0.3f;
    return 0.4f;
}

// Time away beyond this pays nothing more: a clock set far ahead, or a stamp from a bad reply,
// would otherwise make gold from nothing.
constexpr double kLongestAway = 30.0 * 24 * 3600;

// Seconds from the stored stamp to `now`. A stamp later than now (the clock was set back, or a
// bad stamp was stored) counts as no time away.
double timeAway(double difference) {
    if (!(difference > 0)) return 0;
    return std::min(difference, kLongestAway);
}

std::int64_t earnedGold(double away, int occupied) {
    const int secondsPerGold = kSecondsPerGold / std::max(occupied, 1);
    return static_cast<std::int64_t>(away) / secondsPerGold;
}

void offerNoNetworkChoice(Home* home, double away) {
    const std::string text = TextTable::getInstance()->text("offline.noNetwork");
    PopupLayer* dialog = PopupLayer::create(
        text, [] { Public_universal::getInstance()->openWIFISwitch(); }, home, false, kDialogFont, kDialogZ);
    if (!dialog) return;
    home->keepOnScreen(dialog);
    dialog->setCancelCallback([home, away] {
        auto* data = DataHandle::getInstance();
        // The purse as it stands now, so a second dialog answered later cannot pay it twice.
        const float share = static_cast<float>(data->getHangUpProfit()) * reducedShare(away);
        // The purse is emptied with the payout's OK; nothing to pay empties it now.
        if (share < 1) {
            data->setHangUpProfit(0);
        } else {
            home->hangUpGetGoldLayer(static_cast<int>(share), true);
        }
    });
}

// The Home screen on the stage now; a reply may arrive after the screen that asked has gone.
Home* runningHome() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* home = dynamic_cast<Home*>(child)) return home;
    }
    return nullptr;
}

int occupiedSlots(const Home& home) {
    return static_cast<int>(std::count_if(home.cardSlots.begin(), home.cardSlots.end(),
                                          [](const CardslotDataHandle& slot) { return slot.spinnerNode; }));
}

void payOfflineProfit(std::string now) {
    Home* home = runningHome();
    if (!home) {
        // Nothing is measured, so the next start still pays this time away.
        engine::log("offline profit: no Home screen on the stage, nothing measured");
        return;
    }
    auto* data = DataHandle::getInstance();
    if (now.empty()) now = data->getCurrentSystemTime();
    const double away = timeAway(data->getDifTime(now, data->getServerTime()));
    engine::log("difTime:%f", away);
    std::int64_t purse = 0;
    {
        // The purse and the stamp it was measured to go together, or the same time pays twice.
        CommitScope commit;
        // A purse below 0 (only a hand-edited store holds one) would swallow what is earned.
        const std::int64_t held = std::max(data->getHangUpProfit(), 0);
        // The slots that earn now: a spinner placed since the start earned while the game was away.
        purse = std::min<std::int64_t>(held + earnedGold(away, occupiedSlots(*home)), INT_MAX);
        data->setHangUpProfit(static_cast<int>(purse));
        data->setServerTime(now);
    }
    // The purse stays full until a payout's OK takes from it, so a dialog lost with the app
    // comes back at the next start.
    if (purse > 0) {
        if (Public_universal::getInstance()->connectedToNetwork()) {
            home->hangUpGetGoldLayer(static_cast<int>(purse));
        } else {
            offerNoNetworkChoice(home, away);
        }
    }
}

void askServerForProfit() {
    DataHandle::getInstance()->requestServerTime([](const std::string& now) { payOfflineProfit(now); });
}

}  // namespace

void Home::openExtraProfit(bool requestNow) {
    LittleGiftTimer::getInstance()->startschedule();
    if (requestNow) askServerForProfit();
    // Tied to this layer, which lives for the whole run.
    auto* listener = engine::EventListenerCustom::create("_THE_GAME_RETURN_FOREGROUND", [](engine::EventCustom*) {
        engine::log("游戏回到前台");
        askServerForProfit();
    });
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}

void Home::hangUpGetGoldLayer(int amount) { hangUpGetGoldLayer(amount, false); }

void Home::hangUpGetGoldLayer(int amount, bool forfeitRest) {
    if (amount < 1) return;
    // One payout at a time: a newer one shows the whole purse, the older one's amount included.
    while (engine::Node* shown = getChildByName(kPayoutName)) shown->removeFromParent();
    engine::RefPtr<engine::LayerColor> cover = engine::LayerColor::create(engine::Color4B{128, 128, 128, 128});
    cover->setName(kPayoutName);
    addChild(cover.get(), kDialogZ);
    keepOnScreen(cover.get());
    auto* blocker = engine::EventListenerTouchOneByOne::create();
    blocker->setSwallowTouches(true);
    blocker->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(blocker, cover.get());

    PopupLayer* dialog = PopupLayer::create(
        TextTable::fill(TextTable::getInstance()->text("offline.payout"), {QuickC::int2str(amount)}),
        [this, cover, amount, forfeitRest] {
            auto* data = DataHandle::getInstance();
            {
                CommitScope commit;
                const int purse = data->getHangUpProfit();
                const std::int64_t held = data->getAllSpinnerGold();
                constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
                data->setAllSpinnerGold(static_cast<double>(held > kMost - amount ? kMost : held + amount));
                data->setHangUpProfit(forfeitRest ? 0 : std::max(purse - amount, 0));
            }
            changeGoldNumUI(data->getAllSpinnerGold());
            cover->removeFromParent();
        },
        this, true, kDialogFont, kDialogZ);
    if (dialog) dialog->setName(kPayoutName);
    keepOnScreen(dialog);
}
