#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

using testing_support::findDumpNodes;
using testing_support::readJsonFile;

DataHandle* data() { return DataHandle::getInstance(); }

/// Players run one after another on one data directory that an earlier game left past the guide.
class AchievementsShopRun : public testing_support::PlayerTest {
protected:
    // An engine on the data directory, as the game's start-up leaves it; destroy it when done.
    void openStore() {
        auto& files = engine::Director::getInstance()->getFileUtils();
        files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
        files.setWritablePath((dir_ / "data").string());
        files.addSearchPath("res/");
        files.addSearchPath("fonts/");
    }

    void prepare() {
        openStore();
        fs::copy_file(fs::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist", dir_ / "data/Language.plist");
        Public_universal::getInstance()->setFirstOpen(false);
        data()->setIsGuideFinish(true);
        data()->setCurrentDiamondNum(60);
        data()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
        engine::Director::destroyInstance();
    }

    PlayerOptions options(const std::string& script) const {
        PlayerOptions o = PlayerTest::options();
        o.script = writeScript(script);
        return o;
    }
};

std::vector<std::string> texts(const rapidjson::Value& root) {
    std::vector<std::string> found;
    for (const auto* n : findDumpNodes(root, [](const rapidjson::Value& v) { return v.HasMember("text"); }))
        found.emplace_back((*n)["text"].GetString());
    return found;
}

bool shows(const rapidjson::Value& root, const std::string& text) {
    const std::vector<std::string> all = texts(root);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// The shop's diamond counter, left to right: 22 × 40 cells of its digit strip on the row H - 150.
std::string diamondCounter(const rapidjson::Value& root) {
    std::vector<std::pair<double, int>> digits;
    for (const auto* n : findDumpNodes(root, [](const rapidjson::Value& v) {
             return v.HasMember("rect") && std::abs(v["world"][1].GetDouble() - 1216) < 0.5 &&
                    v["rect"][2].GetDouble() == 22 && v["rect"][3].GetDouble() == 40;
         }))
        digits.emplace_back((*n)["world"][0].GetDouble(), static_cast<int>((*n)["rect"][0].GetDouble()) / 22);
    std::sort(digits.begin(), digits.end());
    std::string text;
    for (const auto& d : digits) text += static_cast<char>('0' + d.second);
    return text;
}

// The function menu: achievements at x 537.6, the shop at 691.2, on y 1320. In the shop the
// props-and-boxes tab is at (566, 1116), the 30-box offer at (576, 383), the dialog's yes at
// (242, 583). A row's claim button is 296 right and 25 below its centre; the list's top row
// centre starts at 1189, and at the list's end the row of boxes stands at 255.
TEST_F(AchievementsShopRun, BoxesBoughtAndAchievementsClaimedAreStoredAcrossARestart) {
    prepare();
    const std::string firstRun =
        "wait 0.5\ntap 691.2 1320\nwait 0.3\ntap 566 1116\nwait 0.2\ntap 576 383\nwait 0.2\n"
        "screenshot " + path("dialog.png") + "\ntap 242 583\nwait 0.3\ndump " + path("bought.json") +
        "\ntap 537.6 1320\nwait 0.3\ntap 680 1164\nwait 0.2\nswipe 384 300 384 900 0.3\nwait 1.5\n"
        "tap 680 230\nwait 0.3\nscreenshot " + path("claimed.png") + "\ndump " + path("claimed.json") + "\n";
    ASSERT_EQ(Player(options(firstRun)).run(), 0);

    const auto bought = readJsonFile(path("bought.json"));
    ASSERT_FALSE(bought.HasParseError());
    EXPECT_EQ(diamondCounter(bought), "10");
    const auto claimed = readJsonFile(path("claimed.json"));
    ASSERT_FALSE(claimed.HasParseError());
    EXPECT_TRUE(shows(claimed, "Unlocked 1/3 Card slot"));
    EXPECT_TRUE(shows(claimed, "Get 30/50 Boxes"));
    EXPECT_GT(fs::file_size(path("dialog.png")), 0u);
    EXPECT_GT(fs::file_size(path("claimed.png")), 0u);

    const std::string secondRun = "wait 0.5\ntap 537.6 1320\nwait 0.3\ndump " + path("again-ach.json") +
                                  "\ntap 691.2 1320\nwait 0.3\ndump " + path("again-shop.json") + "\n";
    ASSERT_EQ(Player(options(secondRun)).run(), 0);
    const auto achievements = readJsonFile(path("again-ach.json"));
    ASSERT_FALSE(achievements.HasParseError());
    EXPECT_TRUE(shows(achievements, "Unlocked 1/3 Card slot"));
    EXPECT_TRUE(shows(achievements, "Get 30/50 Boxes"));
    EXPECT_TRUE(shows(achievements, "Get 70/20 diamonds"));
    const auto shop = readJsonFile(path("again-shop.json"));
    ASSERT_FALSE(shop.HasParseError());
    EXPECT_EQ(diamondCounter(shop), "20");

    // 60 − 50 for the boxes, + 5 for the first card slot, + 5 for the first ten boxes.
    openStore();
    EXPECT_EQ(data()->getCurrentDiamondNum(), 20);
    EXPECT_EQ(data()->getHistoryAllDiamondNum(), 70);
    EXPECT_EQ(data()->getCurrentBoxNum(), 30);
    EXPECT_EQ(data()->getHistoryAllBoxNum(), 30);
    EXPECT_EQ(data()->getAchIndexNumVecFromPlist(), (std::vector<int>{1, 3, 6, 7, 10, 13, 14, 18, 20}));
    engine::Director::destroyInstance();
}

}  // namespace
