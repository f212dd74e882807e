/*
 * Replays one gesture on a prepared game many times, killing the player after a different file
 * operation on each replay, and checks that the saved game is the old or the new one and no
 * mixture. The fixture arranges the game once and keeps a copy, from which run() restores the data
 * directory. Two runs without a kill count the operations with and without the gesture, and these
 * counts set the range of kill points. The counting and the killing are done by a preloaded
 * library controlled through environment variables.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>

#include "desktop/saves/SavedGame.h"
#include "support/GameStage.h"
#include "support/ScopedEnv.h"

namespace {

using saves_tests::Places;
using saves_tests::SavedState;

std::string point(engine::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Down, two moves, up: a drag the Home screen takes as one.
std::string drag(engine::Vec2 from, engine::Vec2 to) {
    // The move in between splits the way into two equal steps: from (0, 0) to (100, 40) it passes
    // (50, 20).
    const engine::Vec2 half = from + (to - from) * 0.5f;
    return "down " + point(from) + "\nwait 0.05\nmove " + point(half) + "\nwait 0.05\nmove " + point(to) +
           "\nwait 0.05\nup " + point(to) + "\n";
}

// `script` is a function because the places are known only after SetUp has arranged the game, long
// after the table below is built. Lambdas without captures convert to the plain pointer.
struct Gesture {
    const char* name;
    std::string (*script)(const Places&);
};

void PrintTo(const Gesture& g, std::ostream* out) { *out << g.name; }

// The cellsOpen, slotsOpen and mainOpen places are used with the drawer open, so the drags below
// begin with this. Buying a slot works on slotsClosed and leaves it out.
const std::string kOpenDrawer = "tap 384 113\nwait 0.3\n";
constexpr int kCell10004 = 3;

// The names become part of the test names and of script file names, so they keep to letters,
// digits and underscores.
const Gesture kGestures[] = {
    {"backpack_onto_an_occupied_slot",
     [](const Places& p) { return kOpenDrawer + drag(p.cellsOpen[kCell10004], p.slotsOpen[0]); }},
    {"backpack_onto_the_main_spinner",
     [](const Places& p) { return kOpenDrawer + drag(p.cellsOpen[kCell10004], p.mainOpen); }},
    {"slot_onto_a_slot_with_a_spinner", [](const Places& p) { return kOpenDrawer + drag(p.slotsOpen[0], p.slotsOpen[1]); }},
    {"slot_onto_an_empty_slot", [](const Places& p) { return kOpenDrawer + drag(p.slotsOpen[0], p.slotsOpen[2]); }},
    {"slot_onto_the_strip", [](const Places& p) { return kOpenDrawer + drag(p.slotsOpen[1], p.cellsOpen[20]); }},
    {"slot_onto_the_main_spinner", [](const Places& p) { return kOpenDrawer + drag(p.slotsOpen[0], p.mainOpen); }},
    {"buying_a_slot", [](const Places& p) { return "tap " + point(p.slotsClosed[3]) + "\nwait 0.2\ntap " + point(p.yes) + "\n"; }},
};

// The prices of the slots the arranged game can buy.
const std::map<int, std::int64_t> kPrices = {{3, 10000}, {4, 9999999}};

// Reads the count from the player's error output: `fault-shim: 42 operations` gives 42. Without
// such a line the result is -1, which the test's check on `first` turns into a failure.
long operationsOf(const std::string& errors) {
    std::smatch match;
    static const std::regex line("fault-shim: ([0-9]+) operations");
    return std::regex_search(errors, match, line) ? std::stol(match[1]) : -1;
}

class KilledGesture : public ::testing::TestWithParam<Gesture> {
protected:
    void SetUp() override {
        places = saves_tests::arrangeGame();
        // The copy lies beside the data directory, not in it, so a run neither changes it nor adds
        // it to the saved files.
        arranged = stage.writableDir().string() + ".arranged";
        saves_tests::copyFiles(stage.writableDir(), arranged);
        before = saves_tests::readSavedState();
        // Gold already spent before the gesture: a lifetime of 500 with 300 in hand gives 200.
        spentBefore = before.lifetimeGold - before.gold;
    }
    void TearDown() override { std::filesystem::remove_all(arranged); }

    std::string writeScript(const std::string& name, const std::string& body) const {
        const std::string file = arranged + "." + name + ".txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before a player opens it.
        std::ofstream(file) << "wait 0.1\n" << body << "wait 0.1\n";
        return file;
    }
    // One run from the arranged game; the operations it made in the data directory.
    long run(const std::string& script, long killAfter, int* status = nullptr) {
        // Restoring first makes the runs independent; otherwise a kill point would start from what
        // the previous kill left. It also wipes the last result, so saved state must be read
        // before the next run.
        saves_tests::copyFiles(arranged, stage.writableDir());
        // AddressSanitizer normally refuses to start when another library is loaded ahead of its
        // runtime, as the preloaded one is; verify_asan_link_order=0 lifts that check.
        std::vector<std::string> env = {"WHIRLIGO_FAULT_DIR=" + stage.writableDir().string(), "LD_PRELOAD=" WHIRLIGO_FAULT_SHIM,
                                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0", "TZ=UTC0"};
        // With 0 the variable is left unset and the run goes to its end.
        if (killAfter > 0) env.push_back("WHIRLIGO_FAULT_KILL_AFTER=" + std::to_string(killAfter));
        std::string errors;
        const int result = saves_tests::runPlayer(stage.writableDir().string(), script, env, &errors);
        if (status) *status = result;
        return operationsOf(errors);
    }

    // Members are built in this order, so the time zone is set before the stage exists and
    // restored after it is gone.
    testing_support::ScopedEnv utc{"TZ", "UTC0"};
    testing_support::GameStage stage;
    Places places;
    std::string arranged;
    SavedState before;
    std::int64_t spentBefore = 0;
};

// A kill after any single write, rename, delete or sync leaves the game wholly before the
// gesture or wholly after it, once the next start has completed what a journal names.
TEST_P(KilledGesture, LeavesTheGameWhollyBeforeOrAfter) {
    const Gesture& gesture = GetParam();
    const std::string idle = writeScript("idle", "wait 0.4\n");
    const std::string acted = writeScript(gesture.name, gesture.script(places));
    const long first = run(idle, 0);
    const long last = run(acted, 0);
    // Read right after the run that was not killed, because the loop's runs overwrite the
    // directory.
    const SavedState after = saves_tests::readSavedState();
    ASSERT_GT(first, 0);
    ASSERT_GT(last, first) << "the gesture wrote nothing";
    ASSERT_NE(after, before) << "the gesture changed nothing";
    ASSERT_TRUE(saves_tests::tornParts(after, spentBefore, kPrices).empty());

    int sawBefore = 0;
    int sawAfter = 0;
    // Starting at half the idle count puts some kills ahead of the gesture. With 20 idle and 32
    // acted operations, n goes from 10 to 32, which is 23 kill points.
    for (long n = first / 2; n <= last; ++n) {
        SCOPED_TRACE("killed after operation " + std::to_string(n) + " of " + std::to_string(last));
        int status = 0;
        run(acted, n, &status);
        // A player that exited by itself never reached operation n, and its finished save would be
        // counted as a kill that left the game as after.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        SavedState state = saves_tests::readSavedState();
        // This has to see the real gold, so it comes before the amounts are levelled for the
        // comparison below.
        const auto torn = saves_tests::tornParts(state, spentBefore, kPrices);
        for (const auto& part : torn) ADD_FAILURE() << part << "\n" << state;
        // Gold a slot spinner paid in the frames before the kill is a commit of its own.
        state.gold = after.gold;
        state.lifetimeGold = after.lifetimeGold;
        // A copy is levelled, since `before` is needed unchanged for the next kill point.
        SavedState earlier = before;
        earlier.gold = after.gold;
        earlier.lifetimeGold = after.lifetimeGold;
        if (state == earlier) {
            ++sawBefore;
        } else if (state == after) {
            ++sawAfter;
        } else {
            ADD_FAILURE() << "neither before nor after:\n" << state << "\nbefore " << before << "\nafter " << after;
        }
    }
    // If either outcome never appeared, the kill points missed the moment the gesture is committed
    // and the loop proved little.
    EXPECT_GT(sawBefore, 0);
    EXPECT_GT(sawAfter, 0);
    std::printf("%s: %ld kill points, %d left the game as before, %d as after\n", gesture.name, last - first / 2 + 1,
                sawBefore, sawAfter);
}

INSTANTIATE_TEST_SUITE_P(Gestures, KilledGesture, ::testing::ValuesIn(kGestures),
                         [](const ::testing::TestParamInfo<Gesture>& info) { return std::string(info.param.name); });

}  // namespace
