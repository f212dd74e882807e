/*
 * Runs the player from start to exit and judges it by what it leaves behind: JSON dumps of the
 * node tree, text on stderr, or a PNG of the frame. A test fills in PlayerOptions, calls run() and
 * afterwards reads the files under dir_. The first two tests steer the player with a script. The
 * screenshot test sets a frame count instead and sorts a few pixels into loose colour classes,
 * finding them through a View with the design size.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "Player.h"
#include "desktop/PlayerTest.h"
#include "support/DumpJson.h"
#include "engine/base/View.h"

namespace fs = std::filesystem;

namespace engine {
// Names the frame in test listings instead of its bytes.
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }
}  // namespace engine

namespace {

using testing_support::findDumpNode;
using testing_support::findDumpNodes;
using testing_support::readJsonFile;

using PlayerRun = testing_support::PlayerTest;

// Finds the node named 10001. The result points into `dump`, so the document must outlive it. The
// type is tested before GetString, which rapidjson allows on strings alone.
const rapidjson::Value* mainSpinner(const rapidjson::Document& dump) {
    return findDumpNode(dump, [](const rapidjson::Value& n) {
        return n.HasMember("name") && n["name"].IsString() && std::string(n["name"].GetString()) == "10001";
    });
}

TEST_F(PlayerRun, ASwipeBelowTheCentreTurnsTheSpinnerClockwiseAndItSlowsToAStop) {
    PlayerOptions o = options(768, 1366);
    // The dumps fall about one second after the swipe, ten seconds after that, and at the end of
    // the run. The closing wait puts a second between the last two, so a spinner still creeping
    // would show two different rotations.
    o.script = writeScript("wait 1\nswipe 600 500 300 500 0.1\nwait 1\ndump " + (dir_ / "early.json").string() +
                           "\nwait 10\ndump " + (dir_ / "late.json").string() + "\nwait 1\n");
    o.dump = (dir_ / "end.json").string();
    ASSERT_EQ(Player(o).run(), 0);

    const auto early = readJsonFile((dir_ / "early.json").string());
    const rapidjson::Value* spinner = mainSpinner(early);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(std::string((*spinner)["kind"].GetString()), "Sprite");
    EXPECT_NEAR((*spinner)["world"][0].GetDouble(), 384, 0.01);
    EXPECT_NEAR((*spinner)["world"][1].GetDouble(), 683, 0.01);
    // |speed| 30 turns 2880 degrees in 3 s; after the first two slow-down steps the factor is 0.8.
    EXPECT_GT((*spinner)["rotation"].GetDouble(), 600);
    const auto& actions = (*spinner)["actions"];
    ASSERT_EQ(actions.Size(), 1u);
    EXPECT_EQ(std::string(actions[0]["kind"].GetString()), "Speed");
    // At factor 1 the action turns 2880 / 3 = 960 degrees a second, at 0.8 still 768, so a second
    // of turning clears the 600 asked for above.
    EXPECT_NEAR(actions[0]["speed"].GetDouble(), 0.8, 1e-4);
    EXPECT_EQ(std::string(actions[0]["inner"]["kind"].GetString()), "RotateBy");
    EXPECT_DOUBLE_EQ(actions[0]["inner"]["angle"].GetDouble(), 2880);

    const auto late = readJsonFile((dir_ / "late.json").string());
    const auto end = readJsonFile((dir_ / "end.json").string());
    const rapidjson::Value* stopped = mainSpinner(late);
    ASSERT_NE(stopped, nullptr);
    // The stopped spinner keeps its action, held at factor 0, so there is still an entry to read.
    EXPECT_DOUBLE_EQ((*stopped)["actions"][0]["speed"].GetDouble(), 0);
    EXPECT_DOUBLE_EQ((*stopped)["rotation"].GetDouble(), (*mainSpinner(end))["rotation"].GetDouble());
}

TEST_F(PlayerRun, ABadScriptLineStopsTheRunWithItsLineNumber) {
    PlayerOptions o = options(432, 768);
    // The second line gives tap one number where it takes two.
    o.script = writeScript("wait 0.1\ntap 10\n");
    ::testing::internal::CaptureStderr();
    EXPECT_NE(Player(o).run(), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(":2:"), std::string::npos) << err;
}

// Straight ARGB of a screenshot pixel.
struct Shot {
    // Cairo hands back an error surface, not null, when the PNG cannot be read, so ok() has to be
    // asked before the pixels are used.
    explicit Shot(const fs::path& png) : surface(cairo_image_surface_create_from_png(png.c_str())) {}
    ~Shot() { cairo_surface_destroy(surface); }
    // A copy would destroy the same surface a second time.
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    [[nodiscard]] bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    [[nodiscard]] int width() const { return cairo_image_surface_get_width(surface); }
    [[nodiscard]] int height() const { return cairo_image_surface_get_height(surface); }
    // The stride counts bytes and may exceed width * 4, so the row is found in bytes and then
    // indexed in 32-bit pixels. The caller keeps x and y inside the image.
    [[nodiscard]] std::uint32_t at(int x, int y) const {
        const auto* row = cairo_image_surface_get_data(surface) + static_cast<long>(y) * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
    cairo_surface_t* surface;
};

int channel(std::uint32_t px, int shift) { return static_cast<int>((px >> shift) & 0xff); }

// Low blue tells gold from white: 0xffd700 has 255, 215, 0 and passes, 0xffffff fails on its blue.
bool looksGold(std::uint32_t px) { return channel(px, 16) > 200 && channel(px, 8) > 160 && channel(px, 0) < 160; }
bool looksRed(std::uint32_t px) { return channel(px, 16) > 150 && channel(px, 8) < 110 && channel(px, 0) < 110; }
// Blue must be strictly above red, so pure black does not count as night.
bool looksNight(std::uint32_t px) { return channel(px, 0) > channel(px, 16) && channel(px, 16) < 90; }

class HomeScreenshot : public PlayerRun, public ::testing::WithParamInterface<engine::Size> {};

TEST_P(HomeScreenshot, ShowsTheSpinnerOverTheBackgroundThroughTheNoBorderView) {
    const engine::Size frame = GetParam();
    PlayerOptions o = options(static_cast<int>(frame.width), static_cast<int>(frame.height));
    o.frames = 10;
    o.screenshot = (dir_ / "home.png").string();
    ASSERT_EQ(Player(o).run(), 0);
    const Shot shot(dir_ / "home.png");
    ASSERT_TRUE(shot.ok());
    // The size is settled first because at() reads without bounds and the points below are
    // computed for exactly this frame.
    ASSERT_EQ(shot.width(), static_cast<int>(frame.width));
    ASSERT_EQ(shot.height(), static_cast<int>(frame.height));

    // Design points, placed on the frame as the view crops and scales them.
    engine::View view("check", frame);
    // 768 x 1366 has the design's own proportions, but 1080 x 2340 is narrower (0.46 against
    // 0.56), so design points cannot be scaled by one fixed factor per axis.
    view.setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    // `y` from the visible area's centre, where the spinner stands.
    const float centre = view.getVisibleOrigin().y + view.getVisibleSize().height / 2;
    // Positive y goes up from the centre: 113 lies on the upper arm, -57 on a lower one. The casts
    // cut the frame position down to a whole pixel.
    const auto pixel = [&](float x, float y) {
        const engine::Vec2 p = view.designToFrame(engine::Vec2(x, centre + y));
        return shot.at(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(looksGold(pixel(384, 0))) << std::hex << pixel(384, 0);      // the spinner's cap
    EXPECT_TRUE(looksRed(pixel(444, 113))) << std::hex << pixel(444, 113);   // its upper arm
    EXPECT_TRUE(looksRed(pixel(225, -57))) << std::hex << pixel(225, -57);   // its lower left arm
    EXPECT_TRUE(looksNight(pixel(100, 483))) << std::hex << pixel(100, 483);
    // The left edge halfway down: the corners hold the function menu and the card slots.
    EXPECT_TRUE(looksNight(shot.at(2, shot.height() / 2))) << std::hex << shot.at(2, shot.height() / 2);
}

INSTANTIATE_TEST_SUITE_P(Frames, HomeScreenshot,
                         ::testing::Values(engine::Size(768, 1366), engine::Size(1080, 2340)),
                         [](const auto& info) {
                             // The cast keeps the decimal point of a float out of the test name,
                             // where gtest does not accept it: 768x1366.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
