#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>
#include <string>
#include <vector>

#include "Player.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "engine/base/Director.h"
#include "support/DumpJson.h"

namespace {

using testing_support::findDumpNode;
using testing_support::readJsonFile;

using HomeSwipe = testing_support::PlayerTest;

constexpr int kSamples = 110;
// Frames between two samples: 0.1 s.
constexpr double kSampleFrames = 6;

// The main spinner's rotation in a dump: the z 3 sprite named after the first spinner.
double mainSpinnerRotation(const std::string& file) {
    const auto dump = readJsonFile(file);
    const rapidjson::Value* spinner = findDumpNode(dump, [](const rapidjson::Value& n) {
        return n.HasMember("name") && std::string(n["name"].GetString()) == "10001" && n["z"].GetInt() == 3;
    });
    return spinner ? (*spinner)["rotation"].GetDouble() : NAN;
}

struct SecondSwipeCase {
    const char* name;
    const char* swipe;
    double direction;  // sign of the second swipe's turning
};

class SecondSwipe : public HomeSwipe, public ::testing::WithParamInterface<SecondSwipeCase> {};

// A first swipe turns the spinner clockwise (12 turns in 6 s); a second one a second later,
// the same way or the other way, takes over: from then on the spinner turns the second
// swipe's way and only slows down, in the slow-down's steps, until it stops.
TEST_P(SecondSwipe, TakesOverAndTheSpinnerOnlySlowsDownAfterIt) {
    prepare([] {});
    std::string script = "wait 0.5\nswipe 600 500 100 500 0.1\nwait 1\n" + std::string(GetParam().swipe) + "\n";
    for (int i = 0; i < kSamples; ++i) script += "dump " + path("s" + std::to_string(i) + ".json") + "\nwait 0.1\n";
    PlayerOptions o = options();
    o.script = writeScript(script);
    ASSERT_EQ(Player(o).run(), 0);

    std::vector<double> speeds;  // degrees a frame, over each 0.1 s
    double travelled = 0;
    double previous = mainSpinnerRotation(path("s0.json"));
    ASSERT_FALSE(std::isnan(previous));
    for (int i = 1; i < kSamples; ++i) {
        const double rotation = mainSpinnerRotation(path("s" + std::to_string(i) + ".json"));
        speeds.push_back((rotation - previous) / kSampleFrames);
        travelled += std::fabs(rotation - previous);
        previous = rotation;
    }
    const double first = std::fabs(speeds.front());
    ASSERT_GT(first, 1);
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i << ": " << speeds[i] << " degrees a frame");
        EXPECT_GE(speeds[i] * GetParam().direction, -0.01);
        if (i == 0) continue;
        const double slower = std::fabs(speeds[i - 1]) - std::fabs(speeds[i]);
        EXPECT_GE(slower, -0.01);
        // One slow-down step takes a tenth of the factor at most.
        EXPECT_LE(slower, 0.1 * first + 0.01);
    }
    EXPECT_EQ(speeds.back(), 0);

    // Gold per turn as before: spinner 10001 pays 1 a turn, for every turn it made.
    openStore();
    const double turns = DataHandle::getInstance()->getAllCircleNum();
    EXPECT_EQ(static_cast<double>(DataHandle::getInstance()->getAllSpinnerGold()), turns);
    const double sampledTurns = (travelled + std::fabs(mainSpinnerRotation(path("s0.json")))) / 360;
    EXPECT_NEAR(turns, sampledTurns, 2);
    engine::Director::destroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Directions, SecondSwipe,
                         ::testing::Values(SecondSwipeCase{"SameDirection", "swipe 600 500 100 500 0.1", 1},
                                           SecondSwipeCase{"OppositeDirection", "swipe 100 500 600 500 0.1", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
