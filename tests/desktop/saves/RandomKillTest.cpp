/*
 * Plays one long scripted session on a single data directory and kills the player after random
 * delays, checking the saved game after each kill. Unlike a test that restores its game, every
 * start here takes over what the last kill left, so damage would carry on and pile up. A short run
 * first measures how long the player takes to start, and the delays are scaled to it. The final
 * totals show whether the session got far enough to mean anything.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "desktop/saves/SavedGame.h"
#include "engine/base/Random.h"
#include "support/ChildProcess.h"
#include "support/GameStage.h"
#include "support/ScopedEnv.h"

namespace {

using saves_tests::Places;

std::string at(engine::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// The closing wait lets one drag follow another directly in the same script.
std::string drag(engine::Vec2 from, engine::Vec2 to) {
    const engine::Vec2 half = from + (to - from) * 0.5f;
    return "down " + at(from) + "\nwait 0.05\nmove " + at(half) + "\nwait 0.05\nmove " + at(to) + "\nwait 0.05\nup " +
           at(to) + "\nwait 0.1\n";
}

// Swipes, drags of every kind, both purchases and an offline payout, over and over.
std::string session(const Places& p) {
    std::ostringstream round;
    // The order matters: the tap on `handle` opens the drawer for the drags, and the one on
    // `handleOpen` closes it again before the purchases, which aim at slotsClosed. The network is
    // on just around the return from the background.
    round << "swipe 600 700 300 700 0.1\nwait 0.3\ntap " << at(p.handle) << "\nwait 0.3\n"
          << drag(p.cellsOpen[3], p.slotsOpen[0]) << drag(p.slotsOpen[0], p.slotsOpen[2])
          << drag(p.slotsOpen[1], p.slotsOpen[2]) << drag(p.slotsOpen[2], p.cellsOpen[20])
          << drag(p.cellsOpen[4], p.mainOpen) << drag(p.slotsOpen[1], p.mainOpen) << "tap " << at(p.handleOpen)
          << "\nwait 0.3\n"
          << "tap " << at(p.slotsClosed[3]) << "\nwait 0.2\ntap " << at(p.yes) << "\nwait 0.1\n"
          << "tap " << at(p.slotsClosed[4]) << "\nwait 0.2\ntap " << at(p.yes) << "\nwait 0.1\n"
          << "background\nwait 900\nnetwork on\nforeground\nwait 0.5\ntap " << at(p.ok) << "\nnetwork off\nwait 0.2\n";
    std::string script;
    // Thirty rounds make the script long, so that a kill interrupts it and does not find it
    // finished.
    for (int i = 0; i < 30; ++i) script += round.str();
    return script;
}

// Returns the child's pid, or -1 if fork fails. The caller has to wait for the child.
pid_t startPlayer(const std::string& dataDir, const std::string& script) {
    std::vector<std::string> command = testing_support::builtProgramCommand(
        {WHIRLIGO_PLAYER_BINARY, "--headless", "--data-dir", dataDir, "--script", script, "--resources",
         WHIRLIGO_RESOURCE_DIR, "--network", "off", "--clock", "2026-01-01 12:00:00", "--seed", "7"});
    // The pointers lead into the strings of `command`, so that vector must stay as it is until
    // execv. The null entry ends the list, as execv requires.
    std::vector<char*> argv;
    for (auto& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // In the child, execv returns only on failure; _exit then ends it at once with 127, without
    // running the exit handlers copied from the test process.
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::setenv("TZ", "UTC0", 1);
        // Refused at once: the payout then measures the time away on the player's clock.
        ::setenv("WHIRLIGO_TIME_URL", "https://127.0.0.1:1", 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// The number of kills, 200 unless the environment sets it. atoi gives 0 for text that is no
// number, which is raised to 1: "50" gives 50, "abc" and "-3" give 1.
int killCount() {
    const char* kills = std::getenv("WHIRLIGO_SOAK_KILLS");
    return kills ? std::max(1, std::atoi(kills)) : 200;
}

}  // namespace

// The player is killed at random moments of a long session; after each kill the next start
// finds whole commits only, and the session goes on from there.
TEST(RandomKills, NeverTearTheSavedGame) {
    testing_support::ScopedEnv utc{"TZ", "UTC0"};
    testing_support::GameStage stage;
    const Places places = saves_tests::arrangeGame();
    const std::string script = stage.writableDir().string() + ".session";
    std::ofstream(script) << session(places);
    const saves_tests::SavedState arranged = saves_tests::readSavedState();
    // Taken once, before any purchase of the session; `prices` is passed along with it so that
    // slots bought later can be accounted for.
    const std::int64_t spentBefore = arranged.lifetimeGold - arranged.gold;
    const std::map<int, std::int64_t> prices = {{3, 10000}, {4, 9999999}};

    // The kills land after the start-up, however long it takes on this build and machine.
    const std::string quick = stage.writableDir().string() + ".quick";
    std::ofstream(quick) << "wait 0.05\n";
    const auto started = std::chrono::steady_clock::now();
    const pid_t probe = startPlayer(stage.writableDir().string(), quick);
    ASSERT_GT(probe, 0);
    ::waitpid(probe, nullptr, 0);
    // Wall time of the whole short run in milliseconds, including its 0.05 wait and the exit.
    const int startup = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());

    engine::Random random;
    // A fixed seed repeats the same draws for the same start-up time; what the player is doing at
    // that moment still varies.
    random.seed(11);
    const int kills = killCount();
    int restarts = 0;
    int torn = 0;
    int lifetimeDrops = 0;
    std::int64_t lifetime = arranged.lifetimeGold;
    for (int kill = 0; kill < kills; ++kill) {
        const pid_t pid = startPlayer(stage.writableDir().string(), script);
        ASSERT_GT(pid, 0);
        // With a start-up of 400 ms the delay lies between 200 and about 1300 ms, so some kills
        // can still hit the start itself, including its work on what the last kill left.
        std::this_thread::sleep_for(std::chrono::milliseconds(random.nextInt(startup / 2, startup + 900)));
        ::kill(pid, SIGKILL);
        // Waiting before the state is read makes sure the killed process is gone and writes
        // nothing more.
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++restarts;
        const saves_tests::SavedState state = saves_tests::readSavedState();
        const auto parts = saves_tests::tornParts(state, spentBefore, prices);
        if (!parts.empty()) {
            // Counts kills, not parts: three torn parts after one kill add 1 here and three
            // failures.
            ++torn;
            for (const auto& part : parts) ADD_FAILURE() << "kill " << kill << ": " << part << "\n" << state;
        }
        // Committed gold is never taken back: the lifetime total only grows.
        if (state.lifetimeGold < lifetime) {
            ++lifetimeDrops;
            ADD_FAILURE() << "kill " << kill << ": lifetime gold fell from " << lifetime << " to " << state.lifetimeGold;
        }
        // Follows the state even after a drop, so one loss is reported once: 500, 450, 460 counts
        // as a single drop.
        lifetime = state.lifetimeGold;
    }
    const saves_tests::SavedState last = saves_tests::readSavedState();
    // The casts to long long match %lld whatever type std::int64_t stands for on the platform.
    std::printf("kills %d, restarts %d, torn states %d, lifetime gold lower than the last committed %d times; "
                "gold %lld, lifetime %lld, slots bought %d\n",
                kills, restarts, torn, lifetimeDrops, static_cast<long long>(last.gold),
                static_cast<long long>(last.lifetimeGold), static_cast<int>(last.slotUnlocked[3]) + static_cast<int>(last.slotUnlocked[4]));
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lifetimeDrops, 0);
    // Without this, kills that all came before any gold was earned would pass the two checks
    // above.
    EXPECT_GT(last.lifetimeGold, arranged.lifetimeGold) << "the session never got far enough to earn";
}
