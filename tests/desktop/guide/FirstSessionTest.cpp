#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Player.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "engine/base/Director.h"

namespace {

using FirstSession = testing_support::PlayerTest;

// A new player's first session, on a fresh data directory, only with touches where the screen
// shows things: the welcome pages, the spinner to 6 gold, the gift, the box and its prizes, the
// upgrade held to its end, the spinner to 101 gold, slot 0 bought, a spinner dragged into it,
// the two looks. Each step leaves a screenshot in the build's artefacts folder.
TEST_F(FirstSession, ANewPlayerFinishesTheGuide) {
    const std::filesystem::path shots = std::filesystem::path(WHIRLIGO_ARTEFACT_DIR) / "first-session";
    std::filesystem::remove_all(shots);
    std::filesystem::create_directories(shots);
    auto shot = [&](const char* name) { return "screenshot " + (shots / (std::string(name) + ".png")).string() + "\n"; };
    const std::string script =
        "wait 17\n" + shot("00-spin-to-6-gold") +
        "swipe 600 700 300 700 0.1\nwait 6\n" + shot("01-the-gift") +
        "tap 500 250\nwait 0.3\n" + shot("02-the-boxes-button") +
        "tap 384 1320\nwait 0.5\n" + shot("03-the-box") +
        "tap 384 783\nwait 3\n" + shot("04-the-prizes") +
        "tap 384 243\nwait 0.5\n" + shot("05-the-upgrade-button") +
        "tap 230.4 1320\nwait 0.5\n" + shot("06-hold-to-upgrade") +
        "down 384 180\nwait 5\n" + shot("06-upgrading") +
        "wait 5.5\nup 384 180\nwait 0.5\n" + shot("07-back-home") +
        "tap 76.8 1320\nwait 0.5\n" + shot("08-spin-to-101-gold") +
        "swipe 600 700 300 700 0.1\nwait 8\n" + shot("09-slot-0") +
        "tap 76.8 50\nwait 0.3\n" + shot("10-unlock-for-100") +
        "tap 242 583\nwait 0.5\n" + shot("11-drag-into-slot-0") +
        "down 228 324\nmove 180 380\nmove 120 420\nmove 76.8 450\nup 76.8 450\nwait 0.5\n" + shot("12-the-props") +
        "tap 384 683\nwait 1.5\n" + shot("13-the-backpack") + "wait 3\n" + shot("14-done");
    PlayerOptions o = options();
    o.script = writeScript(script);
    // Fresh, as on a new phone: the fixture's "past the first start" goes too.
    std::filesystem::remove_all(dir_ / "data");
    std::filesystem::create_directories(dir_ / "data");
    ASSERT_EQ(Player(o).run(), 0);
    EXPECT_TRUE(std::filesystem::exists(shots / "14-done.png"));

    openStore();
    DataHandle* data = DataHandle::getInstance();
    EXPECT_TRUE(data->getIsGuideFinish());
    const std::vector<CardslotDataHandle> slots = data->getCardslotInfoFromPlist();
    ASSERT_FALSE(slots.empty());
    EXPECT_TRUE(slots[0].isSlotUnLocked);
    EXPECT_FALSE(slots[0].isSlotEmpty);
    EXPECT_EQ(slots[0].currentSlotSpinnerId, "10002");
    // The upgrade's spinner: owned, and in play in the slot.
    EXPECT_TRUE(data->getSpinnerInfoFromPlist("10002", "SpinnerIsUnLocked").asBool());
    EXPECT_TRUE(data->getSpinnerInfoFromPlist("10002", "SpinnerIsUsed").asBool());
    // 195 from the prizes and the spinning, less the upgrade's 100 and the slot's 100.
    EXPECT_EQ(data->getHistoryAllGoldNum() - data->getAllSpinnerGold(), 200);
    engine::Director::destroyInstance();
}

}  // namespace
