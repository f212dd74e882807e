#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Player.h"
#include "desktop/PlayerTest.h"
#include "support/DumpJson.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "support/TimeServerProcess.h"

namespace {

using testing_support::findDumpNode;
using testing_support::findDumpNodes;
using testing_support::readJsonFile;

DataHandle* data() { return DataHandle::getInstance(); }

void putInSlot(int slot, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
    data()->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
    data()->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", spinnerId);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUnLocked", true);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUsed", true);
}

/// Players started one after another on one data directory, which is prepared beforehand the
/// way an earlier game would have left it.
class PlayerGame : public testing_support::PlayerTest {
protected:
    PlayerOptions options(const std::string& script) const {
        PlayerOptions o = PlayerTest::options();
        o.script = writeScript(script);
        return o;
    }
};

std::string member(const rapidjson::Value& node, const char* key) {
    return node.HasMember(key) && node[key].IsString() ? node[key].GetString() : "";
}

std::vector<std::string> labelTexts(const rapidjson::Value& root) {
    std::vector<std::string> texts;
    for (const auto* n : findDumpNodes(root, [](const rapidjson::Value& v) { return v.HasMember("text"); })) texts.push_back(member(*n, "text"));
    return texts;
}

// The gold counter's digits, left to right: cells of the digit strip (50 x 70, digit d at
// x = 50 (d + 1)) on the counter's row.
std::string goldCounter(const rapidjson::Value& root, double row) {
    std::vector<std::pair<double, int>> digits;
    for (const auto* n : findDumpNodes(root, [&](const rapidjson::Value& v) {
             return member(v, "texture") == "res/mainInterFace/fenshu.png" && std::abs(v["world"][1].GetDouble() - row) < 0.5 &&
                    v["rect"][2].GetDouble() == 50;
         })) {
        const int cell = static_cast<int>((*n)["rect"][0].GetDouble()) / 50;
        if (cell >= 1) digits.emplace_back((*n)["world"][0].GetDouble(), cell - 1);
    }
    std::sort(digits.begin(), digits.end());
    std::string text;
    for (const auto& d : digits) text += static_cast<char>('0' + d.second);
    return text;
}

// H - 200 on the 768 x 1366 frame.
constexpr double kGoldRow = 1166;

TEST_F(PlayerGame, AnHourInTheBackgroundIsPaidThroughTheDialogOnReturn) {
    prepare([] {
        for (int slot = 0; slot < 3; ++slot) putInSlot(slot, std::to_string(10002 + slot));
        data()->setServerTime("2026-1-1 12:0:0");
        data()->setAllSpinnerGold(70);
    });
    // Away without a network; back with one, when the service tells the time an hour later.
    testing_support::TimeServerProcess server(WHIRLIGO_TIMESERVER, {"--fixed", "2026-01-01 13:00:01"});
    ASSERT_GT(server.port(), 0);
    PlayerOptions o = options("wait 1\nbackground\nwait 3600\nnetwork on\nforeground\nsettle\nwait 1\ndump " +
                              path("back.json") + "\ntap 384 583\nwait 1\ndump " + path("paid.json") + "\n");
    o.timeUrl = server.baseUrl();
    o.timeCa = std::string(WHIRLIGO_TIMESERVER_CERT_DIR) + "/ca.pem";
    ASSERT_EQ(Player(o).run(), 0);

    const auto back = readJsonFile(path("back.json"));
    ASSERT_FALSE(back.HasParseError());
    const auto texts = labelTexts(back);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You have harvested gold coins\n during offline: 36"), texts.end());
    // The slots keep earning while the game runs, a gold a payout.
    const long before = std::stol("0" + goldCounter(back, kGoldRow));
    EXPECT_GE(before, 70);

    const auto paid = readJsonFile(path("paid.json"));
    ASSERT_FALSE(paid.HasParseError());
    const auto after = labelTexts(paid);
    EXPECT_EQ(std::find(after.begin(), after.end(), "You have harvested gold coins\n during offline: 36"), after.end());
    // One frame passed between the dumps, the one the tap was held for: at most one payout a slot.
    const long total = std::stol("0" + goldCounter(paid, kGoldRow));
    EXPECT_GE(total, before + 36);
    EXPECT_LE(total, before + 36 + 3);

    // The store, as the next start finds it, holds what the counter showed.
    openStore();
    EXPECT_EQ(data()->getAllSpinnerGold(), total);
    EXPECT_EQ(data()->getHangUpProfit(), 0);
    EXPECT_EQ(data()->getServerTime(), "2026-01-01 13:00:01");
    engine::Director::destroyInstance();
}

TEST_F(PlayerGame, ASpinnerDraggedIntoASlotIsThereAfterARestart) {
    prepare([] {
        putInSlot(0, "10002");
        data()->setCardslotInfoToPlist(1, "isSlotUnLocked", true);
        data()->setSpinnerInfoToPlist("10004", "SpinnerIsUnLocked", true);
    });
    // Open the drawer, then drag cell 3 (spinner 10004) from the strip onto slot 1.
    ASSERT_EQ(Player(options("wait 0.5\ntap 384 113\nwait 0.5\ndown 532 324\nwait 0.1\nmove 400 400\nwait 0.1\n"
                             "move 230.4 450\nwait 0.1\nup 230.4 450\nwait 0.5\n"))
                  .run(),
              0);

    ASSERT_EQ(Player(options("wait 0.5\ndump " + path("again.json") + "\n")).run(), 0);
    const auto again = readJsonFile(path("again.json"));
    ASSERT_FALSE(again.HasParseError());

    openStore();
    const std::vector<CardslotDataHandle> slots = data()->getCardslotInfoFromPlist();
    ASSERT_GE(slots.size(), 2u);
    EXPECT_EQ(slots[1].currentSlotSpinnerId, "10004");
    EXPECT_FALSE(slots[1].isSlotEmpty);
    EXPECT_TRUE(data()->getSpinnerInfoFromPlist("10004", "SpinnerIsUsed").asBool());
    const std::string first = data()->getSpinnerInfoFromPlist("10002", "SpinnerPrefer").asString();
    const std::string dragged = data()->getSpinnerInfoFromPlist("10004", "SpinnerPrefer").asString();
    engine::Director::destroyInstance();

    // The restarted player shows both spinners on the slot row (y 50), at the slot centres.
    std::vector<std::pair<double, std::string>> slotted;
    for (const auto* n : findDumpNodes(again, [&](const rapidjson::Value& v) {
             const std::string texture = member(v, "texture");
             return (texture == first || texture == dragged) && std::abs(v["world"][1].GetDouble() - 50) < 0.5;
         })) {
        slotted.emplace_back((*n)["world"][0].GetDouble(), member(*n, "texture"));
    }
    std::sort(slotted.begin(), slotted.end());
    ASSERT_EQ(slotted.size(), 2u);
    EXPECT_NEAR(slotted[0].first, 76.8, 0.01);
    EXPECT_EQ(slotted[0].second, first);
    EXPECT_NEAR(slotted[1].first, 230.4, 0.01);
    EXPECT_EQ(slotted[1].second, dragged);
}

}  // namespace
