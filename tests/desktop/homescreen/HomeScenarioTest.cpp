/*
 * Taps Home's buttons in a scripted run of the player and checks in the dumped node tree which
 * screens are open. A screen counts as open when a node of its kind is in the tree and as closed
 * when there is none. The button pictures are checked as well, since they show which screen is the
 * current one.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <string>

#include "Player.h"
#include "desktop/PlayerTest.h"
#include "support/DumpJson.h"

namespace fs = std::filesystem;

namespace {

using testing_support::findDumpNode;
using testing_support::findDumpNodes;
using testing_support::readJsonFile;

using HomeScenario = testing_support::PlayerTest;

// Reads "kind" without a check, so each node visited must have it as a string. The result points
// into the document passed in.
const rapidjson::Value* ofKind(const rapidjson::Value& root, const std::string& kind) {
    return findDumpNode(root, [&](const rapidjson::Value& n) { return std::string(n["kind"].GetString()) == kind; });
}

// Matches the full path. The member is tested first, as a node may have no texture and rapidjson
// asserts on a missing key.
const rapidjson::Value* withTexture(const rapidjson::Value& root, const std::string& texture) {
    return findDumpNode(root, [&](const rapidjson::Value& n) {
        return n.HasMember("texture") && std::string(n["texture"].GetString()) == texture;
    });
}

// Function button 1 (upgrade) stands at (230.4, H - 46); button 0 (the Home screen) at (76.8, H - 46).
TEST_F(HomeScenario, TheUpgradeButtonOpensItsScreenAndTheHomeButtonClosesIt) {
    prepare([] {});
    PlayerOptions o = options();
    o.script = writeScript("wait 0.5\ntap 230.4 1320\nwait 0.2\ndump " + path("open.json") +
                           "\ntap 76.8 1320\nwait 0.2\ndump " + path("closed.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);

    const auto open = readJsonFile(path("open.json"));
    ASSERT_FALSE(open.HasParseError());
    const rapidjson::Value* home = ofKind(open, "Home");
    ASSERT_NE(home, nullptr);
    const rapidjson::Value* upgrade = ofKind(*home, "shengjiLayer");
    ASSERT_NE(upgrade, nullptr);
    EXPECT_EQ((*upgrade)["z"].GetInt(), 15);
    EXPECT_EQ((*upgrade)["tag"].GetInt(), 1);
    EXPECT_DOUBLE_EQ((*upgrade)["world"][1].GetDouble(), 0);
    // The active button shows its 02 picture and the other its 01 picture: with the upgrade screen
    // open that is shengjijiemian02_02 beside tuoluojiemian01_01, and after closing the two change
    // over.
    EXPECT_NE(withTexture(*home, "res/mainInterFace/shengjijiemian02_02.png"), nullptr);
    EXPECT_NE(withTexture(*home, "res/mainInterFace/tuoluojiemian01_01.png"), nullptr);
    EXPECT_EQ(withTexture(*home, "res/mainInterFace/tuoluojiemian02_01.png"), nullptr);

    const auto closed = readJsonFile(path("closed.json"));
    ASSERT_FALSE(closed.HasParseError());
    // Has to be looked up again: the earlier pointer belongs to the first dump, not to this one.
    home = ofKind(closed, "Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(ofKind(*home, "shengjiLayer"), nullptr);
    EXPECT_NE(withTexture(*home, "res/mainInterFace/tuoluojiemian02_01.png"), nullptr);
    EXPECT_NE(withTexture(*home, "res/mainInterFace/shengjijiemian01_02.png"), nullptr);
}

// The settings button at (40, H - 200) opens the settings screen over the function menu.
TEST_F(HomeScenario, TheSettingsButtonOpensTheSettingsScreen) {
    prepare([] {});
    PlayerOptions o = options();
    o.script = writeScript("wait 0.5\ntap 40 1166\nwait 0.2\ntap 537.6 1320\nwait 0.2\n");
    // One dump after the script has ended is enough here, as only the final state matters.
    o.dump = path("end.json");
    ASSERT_EQ(Player(o).run(), 0);
    const auto end = readJsonFile(path("end.json"));
    ASSERT_FALSE(end.HasParseError());
    const rapidjson::Value* settings = ofKind(end, "SetUpLayer");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ((*settings)["z"].GetInt(), 35);
    // The tap on the achievements button did not reach the menu under the settings screen.
    EXPECT_EQ(ofKind(end, "chengjiuLayer"), nullptr);
}

}  // namespace
