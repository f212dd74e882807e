#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Clock.h"
#include "engine/base/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "home/Home.h"
#include "screens/settings/SetUpLayer.h"
#include "support/ScopedEnv.h"
#include "support/GameStage.h"
#include "support/TimeServerProcess.h"
#include "ui/PopupLayer.h"

namespace {

using testing_support::ScopedEnv;

using engine::Vec2;
using testing_support::TimeServerProcess;

DataHandle* data() { return DataHandle::getInstance(); }
// The cast is needed to reach setNetwork(); it gives null if the instance is some other
// implementation.
Public_Desktop* bridge() { return dynamic_cast<Public_Desktop*>(Public_universal::getInstance()); }

// Writes both sides of the link, the slot's record and the spinner's, so that the store is
// consistent when the Home screen reads it.
void putInSlot(int slot, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
    data()->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
    data()->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", spinnerId);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUnLocked", true);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUsed", true);
}

// Searches depth first and returns the first label met, or null when the subtree holds none. For a
// dialog that label must be its message for dialogText() to work.
const engine::Label* findLabel(const engine::Node* node) {
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) return label;
    for (const engine::Node* child : node->getChildren()) {
        if (const engine::Label* found = findLabel(child)) return found;
    }
    return nullptr;
}

// Compared character for character with the label, so the line break and the trailing space before
// the amount count.
constexpr const char* kPayout = "You have harvested gold coins\n during offline: ";
constexpr const char* kNoNetwork = "Network can get the full\n amount of offline income Oh";

/// The Home screen past the guide, with `occupied` spinners in slots, the stored stamp and purse
/// given, on UTC (the stage clock starts at 2026-01-01 12:00:00), asking `server` for the time
/// when there is one.
class Profit : public ::testing::Test {
protected:
    // Tests fill this with designated initializers, which must follow the order of these fields. A
    // field left out keeps its default: three spinners, an empty stamp, an empty purse, a network
    // and 1000 gold.
    struct Start {
        int occupied = 3;
        std::string stamp;
        int purse = 0;
        bool network = true;
        std::int64_t gold = 1000;
        std::vector<std::string> server;  // time service options; none: no service
    };

    void start(const Start& s) {
        if (!s.server.empty()) {
            server = std::make_unique<TimeServerProcess>(WHIRLIGO_TIMESERVER, s.server);
            ASSERT_GT(server->port(), 0);
            url.emplace("WHIRLIGO_TIME_URL", server->baseUrl());
        }
        bridge()->setNetwork(s.network);
        // The dialogs' buttons come from the language folder it names.
        std::filesystem::copy_file(std::filesystem::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist",
                                   stage.writableDir() / "Language.plist");
        data()->setIsGuideFinish(true);
        for (int slot = 0; slot < s.occupied; ++slot) putInSlot(slot, std::to_string(10002 + slot));
        if (s.occupied <= 3) data()->setCardslotInfoToPlist(3, "isCanUnLocked", true);
        data()->setServerTime(s.stamp);
        data()->setHangUpProfit(s.purse);
        data()->setAllSpinnerGold(static_cast<double>(s.gold));
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        h = home->visibleSize.height;
        holdSlotSpinners();
    }

    // The slot spinners stand still: while a reply comes in real time, a busy machine runs many
    // more frames than an idle one, and turning spinners would earn gold in each of them. Slot 3
    // is offered from the start, so that its offer, due after 5 s of play with four spinners
    // owned, does not rebuild the row and set them turning again.
    void holdSlotSpinners() {
        for (const CardslotDataHandle& slot : home->cardSlots) {
            if (slot.spinnerNode) slot.spinnerNode->stopAllActions();
        }
    }

    // Pumps frames (in real time, for the loopback replies) until `done`; false after 20 s.
    bool settle() {
        // An empty request queue is the sign that the reply has been handled. The two extra frames
        // give a dialog that should not appear the chance to show up before a test asserts its
        // absence.
        auto& http = engine::Director::getInstance()->getHttpClient();
        const bool done = stage.framesUntil([&] { return http.getPendingCount() == 0; });
        stage.frames(2);
        return done;
    }

    std::vector<PopupLayer*> dialogs() const {
        std::vector<PopupLayer*> found;
        for (engine::Node* child : home->getChildren()) {
            if (auto* popup = dynamic_cast<PopupLayer*>(child)) found.push_back(popup);
        }
        return found;
    }
    std::string dialogText() const {
        const auto shown = dialogs();
        // The last child found is taken as the dialog in front. The placeholder text makes a
        // failed comparison say that there was no dialog, where a null label would crash.
        const engine::Label* label = shown.empty() ? nullptr : findLabel(shown.back());
        return label ? label->getString() : "<no dialog>";
    }
    // Finds the grey layer laid under a payout dialog by its exact colour, as it is one of several
    // possible children of the Home screen. Null means that nothing is covered.
    engine::LayerColor* cover() const {
        for (engine::Node* child : home->getChildren()) {
            auto* layer = dynamic_cast<engine::LayerColor*>(child);
            if (layer && layer->getColor4B() == engine::Color4B{128, 128, 128, 128}) return layer;
        }
        return nullptr;
    }
    // The dialog buttons share one height, 100 below the middle, and differ in x alone: OK sits at
    // 384, Yes and No 142 to either side. The Home screen's own position is added because taps are
    // given in scene coordinates.
    void press(float x) { stage.tap(Vec2(x, h / 2 - 100) + home->getPosition()); }
    void pressOk() { press(384); }
    void pressYes() { press(242); }
    void pressNo() { press(526); }

    // Plays one trip to the background and back. The clock must move between the two calls, so
    // that the return sees the time as already passed.
    void awayFor(double seconds) {
        AppDelegate delegate;
        delegate.applicationDidEnterBackground();
        engine::Director::getInstance()->clock().advance(seconds);
        delegate.applicationWillEnterForeground();
    }

    // Members are destroyed from the last to the first, so the stage goes before the server and
    // the environment settings it may still be using.
    ScopedEnv utc{"TZ", "UTC0"};
    ScopedEnv ca{"WHIRLIGO_TIME_CA", std::string(WHIRLIGO_TIMESERVER_CERT_DIR) + "/ca.pem"};
    std::optional<ScopedEnv> url;
    std::unique_ptr<TimeServerProcess> server;
    testing_support::GameStage stage;
    Home* home = nullptr;
    float h = 0;
};

// The full path with a network: 3600 s at 100 s a gold is 36, first kept in the purse, then added
// to the 70 by OK.
TEST_F(Profit, ThreeSlotsAndAnHourAwayPayThirtySixThroughTheDialog) {
    start({.stamp = "2026-1-1 12:0:0", .gold = 70, .server = {"--fixed", "2026-01-01 13:00:00"}});
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(dialogText(), std::string(kPayout) + "36");
    EXPECT_TRUE(stage.logged("difTime:3600.000000"));
    // The purse stays full until OK pays it, in one commit with the gold.
    EXPECT_EQ(data()->getHangUpProfit(), 36);
    // The server's text is stored as it came, with leading zeros. Stamps from the phone clock have
    // none, which lets other tests tell the source by the format.
    EXPECT_EQ(data()->getServerTime(), "2026-01-01 13:00:00");
    EXPECT_EQ(data()->getAllSpinnerGold(), 70);
    ASSERT_NE(cover(), nullptr);
    // Above the settings screen (35), which may be open when the game comes back.
    EXPECT_EQ(cover()->getLocalZOrder(), 40);
    EXPECT_EQ(dialogs().back()->getLocalZOrder(), 40);

    // Nothing beneath can be touched while it is up.
    stage.swipe(Vec2(600, 500), Vec2(300, 500), 0.1f);
    // A swipe that got through the cover would have left an entry here.
    EXPECT_TRUE(home->swipeSpeeds.empty());

    const std::size_t digitsBefore = home->goldCounterSprites.size();
    pressOk();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(cover(), nullptr);
    EXPECT_EQ(data()->getAllSpinnerGold(), 106);
    // Emptying the purse along with the payment is what keeps the same gold from being paid again
    // at the next start.
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    // The counter is drawn again: the coin and three digits instead of two.
    EXPECT_EQ(home->goldCounterSprites.size(), digitsBefore + 1);
}

TEST_F(Profit, NoOccupiedSlotAnd299SecondsPayNothingButStoreTheNewStamp) {
    start({.occupied = 0, .stamp = "2026-1-1 12:0:0", .server = {"--fixed", "2026-01-01 12:04:59"}});
    // With no dialog to wait for, the new stamp is the sign that the reply was processed.
    // Asserting the absence any earlier would pass without testing anything.
    ASSERT_TRUE(stage.framesUntil([] { return data()->getServerTime() == "2026-01-01 12:04:59"; }));
    settle();
    // 299 s is one second short of the first gold even at the slowest rate used here, one spinner
    // at 300 s.
    EXPECT_TRUE(stage.logged("difTime:299.000000"));
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(cover(), nullptr);
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
}

// Without an earlier stamp there is no time away to measure. The reply is still stored, so that
// the next return has a start to count from.
TEST_F(Profit, TheFirstRunWithoutAStampPaysNothing) {
    start({.stamp = "", .server = {"--fixed", "2026-01-01 13:00:00"}});
    ASSERT_TRUE(stage.framesUntil([] { return !data()->getServerTime().empty(); }));
    settle();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(data()->getHangUpProfit(), 0);
}

TEST_F(Profit, ThePhoneClockIsUsedWhenTheServerDoesNotAnswer) {
    start({.stamp = "2026-1-1 11:0:0", .server = {"--status", "500"}});
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    EXPECT_TRUE(stage.logged("请求服务器时间失败"));
    EXPECT_EQ(dialogText(), std::string(kPayout) + "36");
    // Only the beginning is compared, because frames pumped while waiting may have moved the clock
    // on by some seconds. Those seconds do not change the payout, as the next gold would need 100
    // more.
    EXPECT_EQ(data()->getServerTime().rfind("2026-1-1 12:0:", 0), 0u) << data()->getServerTime();
}

TEST_F(Profit, WithoutNetworkNoPaysTheReducedShareAndEmptiesThePurse) {
    // 7200 s with three slots earn 72; with the 48 kept from before the purse holds 120.
    start({.stamp = "2026-1-1 10:0:0", .purse = 48, .network = false, .server = {}});
    ASSERT_EQ(dialogs().size(), 1u);
    // The first dialog offers a choice instead of paying: Yes leads to the network settings, No
    // takes a reduced share at once.
    EXPECT_EQ(dialogText(), kNoNetwork);
    EXPECT_EQ(data()->getHangUpProfit(), 120);
    EXPECT_EQ(data()->getServerTime(), "2026-1-1 12:0:0");
    EXPECT_EQ(cover(), nullptr);

    pressNo();
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogText(), std::string(kPayout) + "24");
    // No works out the share, 20% of 120, but leaves the purse alone. It is emptied by OK, and the
    // 96 not paid out are gone with it.
    EXPECT_EQ(data()->getHangUpProfit(), 120);
    pressOk();
    EXPECT_EQ(data()->getAllSpinnerGold(), 1024);
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Profit, WithoutNetworkYesOpensTheWifiSettingsAndKeepsThePurseForLater) {
    // The server is started now but asked later, after the network is switched on. Until then the
    // phone clock stamps the start with 12:0:0.
    start({.stamp = "2026-1-1 10:0:0", .purse = 48, .network = false, .server = {"--fixed", "2026-01-01 12:10:00"}});
    stage.clearLog();
    pressYes();
    EXPECT_TRUE(stage.logged("desktop: open the Wi-Fi settings"));
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(data()->getHangUpProfit(), 120);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);

    // Back with a network ten minutes later: the whole purse and the new time are paid.
    bridge()->setNetwork(true);
    awayFor(600);
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    // The server's 12:10:00 is 600 s after the stored stamp, which adds 6 to the 120 already in
    // the purse. With a network there is no reduction.
    EXPECT_EQ(dialogText(), std::string(kPayout) + "126");
    pressOk();
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1126);
}

// One row of the reduced share: the time away in seconds, the full amount earned and the part that
// No pays.
struct ShareCase {
    int away;
    int purse;  // with five slots: one gold a minute
    int paid;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const ShareCase& c, std::ostream* out) { *out << c.away << " s away"; }

class ReducedShare : public Profit, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ReducedShare, DependsOnTheTimeAway) {
    const ShareCase& c = GetParam();
    // The stamp is counted back from the stage's start time, so that the time away is exactly the
    // row's value. For 86400 s it becomes 2025-12-31 12:0:0.
    const auto stampTime = static_cast<std::time_t>(testing_support::Stage::kStartTime) - c.away;
    std::tm tm{};
    gmtime_r(&stampTime, &tm);
    // Built in the phone clock's own format without leading zeros. A tm counts years from 1900 and
    // months from 0, hence the two additions.
    const std::string stamp = std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1) + "-" +
                              std::to_string(tm.tm_mday) + " " + std::to_string(tm.tm_hour) + ":" +
                              std::to_string(tm.tm_min) + ":" + std::to_string(tm.tm_sec);
    start({.occupied = 5, .stamp = stamp, .network = false, .server = {}});
    ASSERT_EQ(data()->getHangUpProfit(), c.purse);
    pressNo();
    // A share of nothing opens no second dialog, so there is no OK to press, yet the purse must be
    // empty all the same.
    if (c.paid == 0) {
        EXPECT_TRUE(dialogs().empty());
    } else {
        EXPECT_EQ(dialogText(), std::string(kPayout) + std::to_string(c.paid));
        pressOk();
    }
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000 + c.paid);
}

// The rows stand on both sides of each step. Up to 3600 s nothing is paid, up to 7200 s 20%, up to
// 10800 s 30%, beyond that 40%, with fractions dropped: 121 gold at 30% is 36.3 and pays 36. The
// upper bound belongs to the lower step, as 7200 s still gives 24 of 120.
INSTANTIATE_TEST_SUITE_P(Away, ReducedShare,
                         ::testing::Values(ShareCase{3000, 50, 0}, ShareCase{3600, 60, 0}, ShareCase{3660, 61, 12},
                                           ShareCase{7200, 120, 24}, ShareCase{7260, 121, 36},
                                           ShareCase{10800, 180, 54}, ShareCase{10860, 181, 72},
                                           ShareCase{86400, 1440, 576}));

TEST_F(Profit, ReturningTwiceQuicklyAddsAlmostNothingTheSecondTime) {
    // Started without a network: the phone's clock gives the first stamp and nothing is paid.
    start({.stamp = "", .network = false, .server = {"--fixed", "2026-01-01 13:00:00"}});
    EXPECT_EQ(data()->getServerTime(), "2026-1-1 12:0:0");
    EXPECT_TRUE(dialogs().empty());

    bridge()->setNetwork(true);
    awayFor(3600);
    EXPECT_TRUE(stage.logged("游戏回到前台"));
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(dialogText(), std::string(kPayout) + "36");
    pressOk();
    EXPECT_EQ(data()->getAllSpinnerGold(), 1036);

    // Cleared because the same foreground line was logged by the first return and would satisfy
    // the check below.
    stage.clearLog();
    // The fixed server repeats 13:00:00, the stamp stored by the first return, so the difference
    // is 0 although the stage clock moved on by 2 s.
    awayFor(2);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(stage.logged("游戏回到前台"));
    EXPECT_TRUE(stage.logged("difTime:0.000000"));
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1036);
}

TEST_F(Profit, TheSlotsOccupiedWhenTheTimeAwayIsPaidCount) {
    // One spinner at the start; two more placed before leaving earn while away: 100 s a gold.
    start({.occupied = 1, .stamp = "", .network = false, .server = {}});
    putInSlot(1, "10003");
    putInSlot(2, "10004");
    home->addOrRefreshSlots();
    awayFor(3600);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(data()->getHangUpProfit(), 36);
}

TEST_F(Profit, ANegativePurseCountsAsEmpty) {
    // The result is the 60 earned by five spinners in an hour. Added to the stored value as it
    // stands, they would have left the purse far below zero.
    start({.occupied = 5, .stamp = "2026-1-1 11:0:0", .purse = -1000000, .network = false, .server = {}});
    EXPECT_EQ(data()->getHangUpProfit(), 60);
}

TEST_F(Profit, ThePurseStopsAtItsThirtyTwoBitLimit) {
    // Only 10 more fit into the purse while 60 are earned, so a plain int addition would overflow
    // here.
    start({.occupied = 5, .stamp = "2026-1-1 11:0:0", .purse = INT_MAX - 10, .network = false, .server = {}});
    EXPECT_EQ(data()->getHangUpProfit(), INT_MAX);
    EXPECT_EQ(dialogText(), kNoNetwork);
}

TEST_F(Profit, APayoutLostWithTheAppIsShownAgainAtTheNextStart) {
    start({.stamp = "2026-1-1 11:0:0", .gold = 70, .server = {"--fixed", "2026-01-01 12:00:00"}});
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(dialogText(), std::string(kPayout) + "36");
    // The app dies with the dialog up: a new Home screen on the same store.
    stage.run(Home::createScene());
    home = stage.startHome();
    holdSlotSpinners();
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(dialogText(), std::string(kPayout) + "36");
    EXPECT_EQ(dialogs().size(), 1u);
    pressOk();
    EXPECT_EQ(data()->getAllSpinnerGold(), 106);
    EXPECT_EQ(data()->getHangUpProfit(), 0);
}

TEST_F(Profit, ASecondReturnReplacesTheOpenDialogAndPaysTheWholePurseOnce) {
    // The service fails, so the stage's clock measures the time away.
    start({.stamp = "2026-1-1 11:0:0", .gold = 70, .server = {"--status", "500"}});
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    EXPECT_EQ(dialogText(), std::string(kPayout) + "36");
    // Back from the background with the first payout still up: one dialog, with the whole purse.
    awayFor(3600);
    // Waits for the new text, not just for a dialog, since the first one is still up and would end
    // the wait at once. Another 3600 s adds 36 to the unpaid 36.
    ASSERT_TRUE(stage.framesUntil([&] { return dialogText() == std::string(kPayout) + "72"; }));
    std::size_t payouts = 0;
    // Each comparison adds 0 or 1. Counting by name makes sure that the old payout dialog is gone
    // and not merely hidden behind the new one.
    for (PopupLayer* dialog : dialogs()) payouts += dialog->getName() == "hangUpGold";
    EXPECT_EQ(payouts, 1u);
    pressOk();
    EXPECT_EQ(data()->getAllSpinnerGold(), 142);
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(Profit, AStampAskedForBeforeTheGameWentAwayDoesNotSwallowTheTimeAway) {
    // The service fails, so each reply stores the stage's clock as it is when the reply is handled.
    start({.stamp = "2026-1-1 11:0:0", .gold = 70, .server = {"--status", "500"}});
    ASSERT_TRUE(stage.framesUntil([&] { return !dialogs().empty(); }));
    ASSERT_TRUE(settle());
    // The income tick asks for the time to refresh the stamp, and the game goes away before
    // the reply is handled: it comes back, in order, just before the payout's own reply.
    home->serverTimeTimer = 5;
    stage.frames(1);
    awayFor(3600);
    ASSERT_TRUE(stage.framesUntil([&] { return dialogText() == std::string(kPayout) + "72"; })) << dialogText();
    EXPECT_TRUE(stage.logged("server time: a reply asked before the game went away; not stored"));
    pressOk();
    EXPECT_EQ(data()->getAllSpinnerGold(), 142);
}

// One row of a bad clock or reply. storedAfter is the beginning of the stamp expected afterwards,
// and its format shows whether the server or the phone clock supplied it.
struct AwayCase {
    const char* what;
    std::string stamp;
    std::vector<std::string> server;
    std::string storedAfter;
};

void PrintTo(const AwayCase& c, std::ostream* out) { *out << c.what; }

class BadTimes : public Profit, public ::testing::WithParamInterface<AwayCase> {};

// Gold is never made from a clock that went back or from a reply that is no time at all; a
// stamp ahead of the clock stays, as the stamp never moves back.
TEST_P(BadTimes, PayNothing) {
    const AwayCase& c = GetParam();
    start({.stamp = c.stamp, .gold = 70, .server = c.server});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_EQ(data()->getAllSpinnerGold(), 70);
    EXPECT_EQ(data()->getServerTime().rfind(c.storedAfter, 0), 0u) << data()->getServerTime();
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, BadTimes,
    ::testing::Values(AwayCase{"a stamp six months ahead", "2026-7-1 12:0:0", {"--fixed", "2026-01-01 12:00:00"},
                               "2026-7-1 12:0:0"},
                      AwayCase{"a stamp in 2100", "2100-1-1 0:0:0", {"--fixed", "2026-01-01 12:00:00"},
                               "2100-1-1 0:0:0"},
                      AwayCase{"a reply that is no date", "2026-1-1 11:59:30", {"--fixed", "yesterday"}, "2026-1-1 12:0:"},
                      AwayCase{"a reply with month 13", "2026-1-1 11:59:30", {"--fixed", "2026-13-01 12:00:00"},
                               "2026-1-1 12:0:"},
                      AwayCase{"a reply with 31 February", "2026-1-1 11:59:30", {"--fixed", "2026-02-31 12:00:00"},
                               "2026-1-1 12:0:"}));

// The time away is what passed since the latest stamp ever stored: stamps taken while the clock
// was a month behind, or from a server that answered 1970 once, must not pay that time again.
TEST_F(Profit, AClockSetBackAndForwardAgainPaysOnlyTheTimeReallyAway) {
    start({.occupied = 1, .stamp = "2026-1-1 12:0:0", .network = false, .server = {}});
    ASSERT_TRUE(dialogs().empty());
    engine::Clock& clock = engine::Director::getInstance()->clock();
    const double now = clock.now();
    clock.setFixed(now - 30 * 86400.0);
    stage.seconds(11);  // two refreshes of the stamp from the phone's clock
    EXPECT_EQ(data()->getServerTime(), "2026-1-1 12:0:0");
    const auto refused = std::count_if(stage.logLines().begin(), stage.logLines().end(), [](const std::string& line) {
        return line.rfind("server time: '2025-12-2 12:0:", 0) == 0 &&
               line.find("would move the stored stamp 2026-1-1 12:0:0 back; it is kept") != std::string::npos;
    });
    EXPECT_GE(refused, 2);

    clock.setFixed(now + 60);
    awayFor(60);
    EXPECT_TRUE(stage.logged("difTime:120.000000"));
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(data()->getServerTime(), "2026-1-1 12:2:0");
}

TEST_F(Profit, AServerThatOnceAnswers1970PaysNothingForIt) {
    start({.occupied = 1, .stamp = "2026-1-1 12:0:0", .server = {"--fixed", "1970-01-01 00:00:00"}});
    ASSERT_TRUE(settle());
    EXPECT_EQ(data()->getServerTime(), "2026-1-1 12:0:0");
    bridge()->setNetwork(false);
    awayFor(60);
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
}

TEST_F(Profit, APayoutAtTheGoldLimitStopsThere) {
    start({.stamp = "", .network = false, .gold = 0, .server = {}});
    // Set directly and after start(), close below the 64-bit limit of about 9.223e18. An overflow
    // in the payment would wrap to a negative amount and fail the check.
    data()->setAllSpinnerGold(9.2e18);
    home->hangUpGetGoldLayer(36);
    pressOk();
    // A lower bound, because doubles of this size are 1024 apart and 36 more need not be visible.
    EXPECT_GE(data()->getAllSpinnerGold(), 9200000000000000000);
    EXPECT_TRUE(dialogs().empty());
}

// Uses its own stage instead of the fixture and compares the child count, which would reveal a
// cover as well as a dialog.
TEST(ProfitDialog, AnAmountBelowOneShowsNothing) {
    testing_support::GameStage stage;
    bridge()->setNetwork(false);
    data()->setIsGuideFinish(true);
    Home* home = stage.startHome();
    const std::size_t children = home->getChildrenCount();
    home->hangUpGetGoldLayer(0);
    home->hangUpGetGoldLayer(-5);
    EXPECT_EQ(home->getChildrenCount(), children);
}

// The game comes back to the foreground with the settings screen open: the dialogs show over
// it and take the taps, so the gold reaches the player.
TEST_F(Profit, DialogsOnReturnShowOverTheSettingsScreen) {
    start({.stamp = "2026-1-1 12:0:0", .network = false, .server = {}});
    stage.tap(Vec2(40, h - 200));
    // Found by type, so the test stops here if the tap did not open the settings screen.
    const SetUpLayer* settings = nullptr;
    for (engine::Node* child : home->getChildren()) {
        if (auto* layer = dynamic_cast<SetUpLayer*>(child)) settings = layer;
    }
    ASSERT_NE(settings, nullptr);

    awayFor(7200);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogText(), kNoNetwork);
    EXPECT_GT(dialogs().back()->getLocalZOrder(), settings->getLocalZOrder());
    pressNo();
    ASSERT_EQ(dialogs().size(), 1u);
    // 7200 s bring 72, and 20% of that is 14.4, paid as 14.
    EXPECT_EQ(dialogText(), std::string(kPayout) + "14");
    ASSERT_NE(cover(), nullptr);
    EXPECT_GT(cover()->getLocalZOrder(), settings->getLocalZOrder());
    pressOk();
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(cover(), nullptr);
    EXPECT_EQ(data()->getAllSpinnerGold(), 1014);
}

}  // namespace
