/*
 * Plays scripted taps through the whole player on a store holding three boxes, then checks what
 * the screen showed against what was saved. SetUp seeds the data directory and notes the starting
 * holdings; each test runs a Player whose script writes JSON dumps, and the same directory is then
 * read again. The prize pictures counted on the screen must account for the change in each stored
 * holding. Store access goes through the Director singleton, so it is set up before a read and
 * destroyed after it.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <map>
#include <string>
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

// Gives "" for a node without a texture or with one that is not a string, so a comparison with a
// path just fails where a bare GetString() would assert.
std::string textureOf(const rapidjson::Value& node) {
    return node.HasMember("texture") && node["texture"].IsString() ? node["texture"].GetString() : "";
}

// The result points into the parsed document, which must outlive it; nullptr means that no node
// matched.
const rapidjson::Value* ofKind(const rapidjson::Value& root, const std::string& kind) {
    return findDumpNode(root, [&](const rapidjson::Value& n) { return std::string(n["kind"].GetString()) == kind; });
}

// What a player holds, read from the data directory between runs.
struct Holdings {
    // holdings() fills these by position, so a field added or moved here has to be moved there
    // too.
    int boxes, goldProps, speedProps, diamonds, unlocked, videos;
    std::int64_t gold;
};

// Runs of the player on a data directory that a finished guide and three boxes left behind.
class BoxScenario : public testing_support::PlayerTest {
protected:
    // The order matters: the base class comes first, the store must be open before data() is
    // written, and the holdings are read after the box count is set, so before.boxes is 3.
    void SetUp() override {
        PlayerTest::SetUp();
        openStore();
        fs::copy_file(fs::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist", dir_ / "data/Language.plist");
        Public_universal::getInstance()->setFirstOpen(false);
        data()->setIsGuideFinish(true);
        data()->setCurrentBoxNum(3);
        before = holdings();
        engine::Director::destroyInstance();
    }
    // The paths are set on the file utilities of the current Director, so this is needed again
    // after each destroyInstance() and before data() is read.
    void openStore() const {
        auto& files = engine::Director::getInstance()->getFileUtils();
        files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
        files.setWritablePath((dir_ / "data").string());
        files.addSearchPath("res/");
        files.addSearchPath("fonts/");
    }
    static Holdings holdings() {
        return {data()->getCurrentBoxNum(),           data()->getCurrentGoldPropNum(),
                data()->getCurrentAutoSpeedPropNum(), data()->getCurrentDiamondNum(),
                data()->getCurrentUnLockSpinnerNum(), data()->getTodayWatchVideoAdTimes(),
                data()->getAllSpinnerGold()};
    }
    // For use after a run. The holdings are returned by value, so they stay valid once the
    // Director is gone.
    Holdings storedHoldings() const {
        openStore();
        const Holdings now = holdings();
        engine::Director::destroyInstance();
        return now;
    }

    Holdings before{};
};

// Function 2 at (384, H - 46), the box at (384, H/2 + 100), OK at (384, H/2 - 440); H = 1366.
constexpr const char* kOpenBox = "wait 0.5\ntap 384 1320\nwait 0.3\ntap 384 783\nwait 2.2\n";

TEST_F(BoxScenario, OpeningABoxShowsFivePrizesThatStayAfterOk) {
    PlayerOptions o = options();
    o.script = writeScript(std::string(kOpenBox) + "dump " + path("prizes.json") + "\nscreenshot " +
                           path("prizes.png") + "\ntap 384 243\nwait 0.3\ndump " + path("closed.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);

    const auto prizes = readJsonFile(path("prizes.json"));
    ASSERT_FALSE(prizes.HasParseError());
    const rapidjson::Value* opened = ofKind(prizes, "OpenBoxLayer");
    ASSERT_NE(opened, nullptr);
    const auto bubbles =
        findDumpNodes(*opened, [](const rapidjson::Value& n) { return textureOf(n) == "res/openBox/qipao.png"; });
    ASSERT_EQ(bubbles.size(), 5u);
    // Measured from the middle of the screen (384, 683): 250 to either side, 280 above, then 150
    // to either side at 250 below. The bubbles must come in this order, as j indexes both lists.
    const float slots[5][2] = {{134, 683}, {634, 683}, {384, 963}, {234, 433}, {534, 433}};
    std::map<std::string, int> kinds;
    for (std::size_t j = 0; j < bubbles.size(); ++j) {
        EXPECT_NEAR((*bubbles[j])["world"][0].GetDouble(), slots[j][0], 0.01) << j;
        // The height may be up to 5 away from the slot, while x has to be exact to a hundredth.
        EXPECT_NEAR((*bubbles[j])["world"][1].GetDouble(), slots[j][1], 5.01) << j;
        ASSERT_EQ((*bubbles[j])["children"].Size(), 1u);
        const std::string picture = textureOf((*bubbles[j])["children"][0]);
        // A picture under res/openBox/ counts under its own path and any other one counts as a
        // spinner, so the counts add up to the five bubbles.
        ++kinds[picture.rfind("res/openBox/", 0) == 0 ? picture : "spinner"];
    }
    // On a file it cannot read, cairo returns a surface in an error state and not null, so the
    // status tells whether the PNG is good and the surface is destroyed either way.
    cairo_surface_t* shot = cairo_image_surface_create_from_png(path("prizes.png").c_str());
    EXPECT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(shot), 768);
    EXPECT_EQ(cairo_image_surface_get_height(shot), 1366);
    cairo_surface_destroy(shot);

    const auto closed = readJsonFile(path("closed.json"));
    ASSERT_FALSE(closed.HasParseError());
    EXPECT_EQ(ofKind(closed, "OpenBoxLayer"), nullptr);
    const rapidjson::Value* screen = ofKind(closed, "kaixiangLayer");
    ASSERT_NE(screen, nullptr);
    const auto digits = findDumpNodes(
        *screen, [](const rapidjson::Value& n) { return textureOf(n) == "res/openBox/xiangzishu02.png"; });
    ASSERT_EQ(digits.size(), 1u);
    EXPECT_EQ((*digits[0])["rect"][0].GetDouble(), 80);  // the cell of the digit 2

    const Holdings after = storedHoldings();
    EXPECT_EQ(after.boxes, 2);
    // Looking up a picture that was not drawn yields 0, so a kind of prize missing from the screen
    // also demands that its holding did not change.
    EXPECT_EQ(after.goldProps - before.goldProps, kinds["res/openBox/qian.png"]);
    EXPECT_EQ(after.speedProps - before.speedProps, kinds["res/openBox/jiasu_03.png"]);
    EXPECT_EQ(after.diamonds - before.diamonds, kinds["res/openBox/zuanshi_03.png"]);
    EXPECT_EQ(after.unlocked - before.unlocked, kinds["spinner"]);
    const int goldPrizes = kinds["res/openBox/BI.png"];
    // Each gold prize is worth 10 to 100: two of them must add between 20 and 200. With none, both
    // bounds are 0 and the gold must be unchanged.
    EXPECT_GE(after.gold - before.gold, 10 * goldPrizes);
    EXPECT_LE(after.gold - before.gold, 100 * goldPrizes);
    // The total must divide evenly by the number of gold prizes, as it does when they all pay the
    // same. The 1 avoids a division by zero when there are none.
    EXPECT_EQ((after.gold - before.gold) % (goldPrizes ? goldPrizes : 1), 0);
}

// The reopen button at (384, H/2), the dialog's Yes at (242, H/2 - 100); the stand-in video is
// ended by the script at once.
TEST_F(BoxScenario, ReopeningThroughTheVideoGivesTheBoxBackWithoutItsPrizes) {
    PlayerOptions o = options();
    o.network = true;
    o.timeUrl = "https://127.0.0.1:9";  // nothing answers: no offline profit in the way
    o.script = writeScript(std::string(kOpenBox) + "tap 384 683\nwait 0.2\ntap 242 583\nwait 0.5\nscreenshot " +
                           path("video.png") + "\nad finish\nwait 0.3\ndump " + path("after.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);
    // The parsed document is a temporary that ends with this statement, so the pointer is compared
    // here and not kept.
    EXPECT_EQ(ofKind(readJsonFile(path("after.json")), "OpenBoxLayer"), nullptr);
    const Holdings after = storedHoldings();
    // Three boxes at the start, one spent on opening, one given back after the video: 3 - 1 + 1.
    EXPECT_EQ(after.boxes, 3);
    EXPECT_EQ(after.videos, before.videos + 1);
    EXPECT_EQ(after.gold, before.gold);
    EXPECT_EQ(after.goldProps, before.goldProps);
    EXPECT_EQ(after.speedProps, before.speedProps);
    EXPECT_EQ(after.diamonds, before.diamonds);
    EXPECT_EQ(after.unlocked, before.unlocked);
}

}  // namespace
