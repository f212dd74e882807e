#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Player.h"
#include "app/Public_universal.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "support/DumpJson.h"

namespace fs = std::filesystem;

namespace {

using testing_support::findDumpNode;
using testing_support::findDumpNodes;
using testing_support::readJsonFile;

DataHandle* data() { return DataHandle::getInstance(); }

// Function button 1 at (230.4, H - 46) opens the upgrade screen; its button is at (384, 180).
constexpr const char* kOpenUpgrade = "wait 0.5\ntap 230.4 1320\nwait 0.5\n";
// H - 200 on the 768 x 1366 frame.
constexpr double kGoldRow = 1166;

/// Players run one after another on one data directory: a game past the guide with 1000 gold
/// and the first model, 10001 (level 1, 100 gold, upgrading into 10002), as the main spinner.
class PlayerUpgrade : public testing_support::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        openStore();
        fs::copy_file(fs::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist", dir_ / "data/Language.plist");
        Public_universal::getInstance()->setFirstOpen(false);
        data()->setIsGuideFinish(true);
        data()->setAllSpinnerGold(1000);
        data()->setCurrentSpinnerId("10001");
        nextPicture = data()->getSpinnerInfoFromPlist("10002", "SpinnerPrefer").asString();
        engine::Director::destroyInstance();
    }

    // An engine on the data directory, as the game's start-up leaves it; destroy it when done.
    void openStore() {
        auto& files = engine::Director::getInstance()->getFileUtils();
        files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
        files.setWritablePath((dir_ / "data").string());
        files.addSearchPath("res/");
        files.addSearchPath("fonts/");
    }

    rapidjson::Document run(const std::string& script, const std::string& name) {
        PlayerOptions o = options();
        o.script = writeScript(script);
        o.dump = path(name + ".json");
        o.screenshot = path(name + ".png");
        EXPECT_EQ(Player(o).run(), 0);
        EXPECT_TRUE(fs::file_size(o.screenshot) > 0);
        return readJsonFile(o.dump);
    }

    std::string nextPicture;
};

const rapidjson::Value* screenOf(const rapidjson::Value& root) {
    return findDumpNode(root, [](const rapidjson::Value& n) { return std::string(n["kind"].GetString()) == "shengjiLayer"; });
}

// The stand spinner: the screen's own sprite named by a spinner id.
std::string standOf(const rapidjson::Value& screen) {
    for (const auto& child : screen["children"].GetArray()) {
        const std::string name = child["name"].GetString();
        if (name.size() == 5 && name[0] == '1') return name;
    }
    return "";
}

// The digits of the gold counter on its row: cells of the digit strip, digit d at x 50 (d + 1).
std::string goldCounter(const rapidjson::Value& screen) {
    std::vector<std::pair<double, int>> digits;
    for (const auto& n : screen["children"].GetArray()) {
        if (!n.HasMember("texture") || n["texture"].GetString() != std::string("res/mainInterFace/fenshu.png") ||
            std::abs(n["world"][1].GetDouble() - kGoldRow) > 0.5)
            continue;
        if (n["rect"][2].GetDouble() != 50) continue;
        digits.emplace_back(n["world"][0].GetDouble(), static_cast<int>(n["rect"][0].GetDouble()) / 50 - 1);
    }
    std::sort(digits.begin(), digits.end());
    std::string text;
    for (const auto& d : digits) text += static_cast<char>('0' + d.second);
    return text;
}

double progressOf(const rapidjson::Value& screen) {
    const rapidjson::Value* bar =
        findDumpNode(screen, [](const rapidjson::Value& n) { return std::string(n["kind"].GetString()) == "ProgressTimer"; });
    return bar ? (*bar)["percent"].GetDouble() : -1;
}

TEST_F(PlayerUpgrade, HoldingTheButtonUpgradesAndTheStoreKeepsItAcrossARestart) {
    const auto held = run(std::string(kOpenUpgrade) + "down 384 180\nwait 10.5\nup 384 180\nwait 0.5\n", "held");
    ASSERT_FALSE(held.HasParseError());
    const rapidjson::Value* screen = screenOf(held);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(standOf(*screen), "10002");
    EXPECT_EQ(goldCounter(*screen), "900");
    EXPECT_DOUBLE_EQ(progressOf(*screen), 0);

    const auto again = run(kOpenUpgrade, "again");
    ASSERT_FALSE(again.HasParseError());
    screen = screenOf(again);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(goldCounter(*screen), "900");
    // The main spinner 10001 is back on the stand, upgraded now: the bar full, the button shut.
    EXPECT_EQ(standOf(*screen), "10001");
    EXPECT_DOUBLE_EQ(progressOf(*screen), 100);
    const auto cells = findDumpNodes(*screen, [this](const rapidjson::Value& n) {
        return n.HasMember("texture") && n["texture"].GetString() == nextPicture && n["scale"][0].GetDouble() < 0.5;
    });
    ASSERT_EQ(cells.size(), 2u);  // silhouette and picture
    EXPECT_TRUE((*cells[1])["visible"].GetBool());

    openStore();
    EXPECT_EQ(data()->getAllSpinnerGold(), 900);
    EXPECT_TRUE(data()->getSpinnerInfoFromPlist("10001", "SpinnerIsUpgraded").asBool());
    EXPECT_TRUE(data()->getSpinnerInfoFromPlist("10002", "SpinnerIsUnLocked").asBool());
    engine::Director::destroyInstance();
}

TEST_F(PlayerUpgrade, LeavingTheScreenMidUpgradeLeavesTheStoreAsItWas) {
    const auto left = run(std::string(kOpenUpgrade) + "down 384 180\nwait 5\nup 384 180\ntap 76.8 1320\nwait 1\n", "left");
    ASSERT_FALSE(left.HasParseError());
    EXPECT_EQ(screenOf(left), nullptr);
    openStore();
    EXPECT_EQ(data()->getAllSpinnerGold(), 1000);
    EXPECT_FALSE(data()->getSpinnerInfoFromPlist("10001", "SpinnerIsUpgraded").asBool());
    EXPECT_FALSE(data()->getSpinnerInfoFromPlist("10002", "SpinnerIsUnLocked").asBool());
    engine::Director::destroyInstance();
}

}  // namespace
