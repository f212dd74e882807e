#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/Public_universal.h"
#include "data/DataHandle.h"
#include "desktop/saves/SavedGame.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/GameStage.h"
#include "support/ScopedEnv.h"
#include "support/StoreLocker.h"
#include "support/StoreSnapshot.h"

namespace fs = std::filesystem;

namespace {

using Snapshot = std::map<std::string, std::string>;
using testing_support::StoreLocker;

// A flow of a feature screen from Home, as the commits it makes one after another: after each
// step the game has made one more whole commit.
struct Flow {
    const char* name;
    std::vector<std::string> steps;
    bool newPlayer = false;  // starts from an empty data directory
    bool soakOnly = false;   // too long for every test run; `make soak` runs it
    bool laterCommit = true;  // the start after a kill makes commits of its own (a language flow would undo them)
};

void PrintTo(const Flow& f, std::ostream* out) { *out << f.name; }

// Function buttons on y 1320: settings menu 76.8, upgrade 230.4, boxes 384, achievements
// 537.6, shop 691.2. A dialog's yes is at (242, 583). Language entries stand 160 apart from
// Chinese at y 1163 down.
const Flow kFlows[] = {
    {"upgrade", {"wait 0.5\ntap 230.4 1320\nwait 0.5\ndown 384 180\nwait 10.5\nup 384 180\nwait 0.5\n"}},
    {"purchase", {"wait 0.5\ntap 691.2 1320\nwait 0.3\ntap 566 1116\nwait 0.2\ntap 576 383\nwait 0.2\ntap 242 583\nwait 0.3\n"}},
    {"first_start", {"wait 0.4\n"}, true},
    {"box_opening_and_reopen",
     {"network on\nwait 0.5\ntap 384 1320\nwait 0.3\ntap 384 783\nwait 2.2\n",
      "tap 384 683\nwait 0.2\ntap 242 583\nwait 0.5\nad finish\nwait 0.3\n"},
     false, true},
    {"box_opening_kept", {"wait 0.5\ntap 384 1320\nwait 0.3\ntap 384 783\nwait 2.2\ntap 384 243\nwait 0.3\n"}, false, true},
    {"claim", {"wait 0.5\ntap 537.6 1320\nwait 0.3\ntap 680 1164\nwait 0.3\n"}, false, true},
    {"guide",
     {"wait 17\nswipe 600 700 300 700 0.1\nwait 6\ntap 500 250\nwait 0.3\ntap 384 1320\nwait 0.5\ntap 384 783\nwait 3\n"
      "tap 384 243\nwait 0.5\ntap 230.4 1320\nwait 0.5\ndown 384 180\nwait 10.5\nup 384 180\nwait 0.5\n"
      "tap 76.8 1320\nwait 0.5\nswipe 600 700 300 700 0.1\nwait 8\ntap 76.8 50\nwait 0.3\ntap 242 583\nwait 0.5\n"
      "down 228 324\nmove 180 380\nmove 120 420\nmove 76.8 450\nup 76.8 450\nwait 0.5\ntap 384 683\nwait 1.5\nwait 3\n"},
     true, true},
    {"language_change", {"wait 0.5\ntap 76.8 1320\nwait 0.5\ntap 40 1166\nwait 0.5\ntap 164 683\nwait 0.5\ntap 384 523\nwait 0.3\n"},
     false, true, false},
};

// The start after a kill, with later commits of its own: German chosen again, and in a game
// past the guide the spinner of slot 0 dragged into the empty slot 2. A store held in exclusive
// mode refuses them; one held by its write lock keeps them waiting behind what a journal holds.
const std::string kLaterCommit =
    "wait 0.3\ntap 76.8 1320\nwait 0.5\ntap 40 1166\nwait 0.5\ntap 164 683\nwait 0.5\ntap 384 843\nwait 0.3\n"
    "tap 60 1316\nwait 0.3\ntap 60 1316\nwait 0.3\n";

std::string point(engine::Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

std::string slotDrag(const saves_tests::Places& p) {
    const engine::Vec2 from = p.slotsOpen[0];
    const engine::Vec2 to = p.slotsOpen[2];
    const engine::Vec2 half = from + (to - from) * 0.5f;
    return "tap 384 113\nwait 0.3\ndown " + point(from) + "\nwait 0.05\nmove " + point(half) + "\nwait 0.05\nmove " +
           point(to) + "\nwait 0.05\nup " + point(to) + "\nwait 0.3\n";
}
const std::string kIdle = "wait 0.3\n";

// Earned while the game runs (slot spinners, the clock), in every run alike: not compared.
const std::set<std::string> kEarned = {"pref:_spinner_all_gold", "pref:_HistoryAllGoldNum", "pref:_AllCircleNum",
                                       "pref:_ServerTime",      "pref:_LastDayOpenData",   "pref:_HangUpProfit",
                                       "file:Time.plist"};

double storedNumber(const Snapshot& s, const std::string& key) {
    auto found = s.find("pref:" + key);
    if (found == s.end()) return 0;
    const std::size_t space = found->second.find(' ');
    return space == std::string::npos ? 0 : std::atof(found->second.c_str() + space + 1);
}

// Gold paid out of the lifetime's: earning raises both alike, so only spending moves it.
long long goldSpent(const Snapshot& s) {
    return static_cast<long long>(storedNumber(s, "_HistoryAllGoldNum") - storedNumber(s, "_spinner_all_gold"));
}

bool soaking() { return std::getenv("WHIRLIGO_SOAK_KILLS") != nullptr; }

class KilledFlow : public ::testing::TestWithParam<Flow> {
protected:
    void SetUp() override {
        if (GetParam().soakOnly && !soaking()) GTEST_SKIP() << "run by make soak";
        arranged = stage.writableDir().string() + ".arranged";
        if (GetParam().newPlayer) {
            engine::Director::getInstance()->getUserDefault().close();
            fs::remove_all(arranged);
            fs::create_directories(arranged);
        } else {
            places = saves_tests::arrangeGame();
            DataHandle* data = DataHandle::getInstance();
            // The main spinner one whose next model is not owned yet, so that it can be upgraded.
            data->setCurrentSpinnerId("10008");
            data->setSpinnerInfoToPlist("10001", "SpinnerIsUsed", false);
            data->setSpinnerInfoToPlist("10008", "SpinnerIsUsed", true);
            data->setCurrentDiamondNum(60);
            data->setCurrentBoxNum(3);
            data->setLanguageIndex(2);
            // Every table in place: a working copy made on first use is no commit of a flow.
            data->getAchIndexNumVecFromPlist();
            data->getAchInfoFromPlist(0, "ach_index");
            engine::Director::getInstance()->getUserDefault().close();
            saves_tests::copyFiles(stage.writableDir(), arranged);
        }
    }
    void TearDown() override { fs::remove_all(arranged); }

    std::string script(const std::string& name, const std::string& body) const {
        const std::string file = arranged + "." + name + ".txt";
        std::ofstream(file) << body;
        return file;
    }
    // One run on the data directory; the operations the shim counted there.
    long run(const std::string& file, long killAfter, int* status = nullptr) const {
        std::vector<std::string> env = {"WHIRLIGO_FAULT_DIR=" + stage.writableDir().string(), "LD_PRELOAD=" WHIRLIGO_FAULT_SHIM,
                                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0", "TZ=UTC0",
                                        "WHIRLIGO_TIME_URL=https://127.0.0.1:1", "LANG=en_GB.UTF-8", "LC_ALL="};
        if (killAfter > 0) env.push_back("WHIRLIGO_FAULT_KILL_AFTER=" + std::to_string(killAfter));
        std::string errors;
        const int result = saves_tests::runPlayer(stage.writableDir().string(), file, env, &errors);
        if (status) *status = result;
        std::smatch match;
        static const std::regex line("fault-shim: ([0-9]+) operations");
        return std::regex_search(errors, match, line) ? std::stol(match[1]) : -1;
    }
    // The start after the flow (under `lock` when given), then a plain one: what the game is then.
    Snapshot settle(const std::string& later, const std::string& idle, int lock) const {
        {
            std::unique_ptr<StoreLocker> locker;
            if (lock > 0) {
                locker = std::make_unique<StoreLocker>((stage.writableDir() / "preferences.sqlite3").string(),
                                                       lock == 1 ? StoreLocker::Mode::Exclusive : StoreLocker::Mode::WriteLock);
                EXPECT_TRUE(locker->locked());
            }
            run(later, 0);
        }
        run(idle, 0);
        // A new player's first start may still be to come, the locked one having run nothing of it.
        if (GetParam().newPlayer) run(idle, 0);
        return testing_support::storeSnapshot(stage.writableDir());
    }

    testing_support::ScopedEnv utc{"TZ", "UTC0"};
    testing_support::GameStage stage;
    std::string arranged;
    saves_tests::Places places;
};

// A kill after any write, rename, delete or sync of a flow, then a start that half the time
// meets the store held by another program (in exclusive mode, or by its write lock) and makes a
// commit of its own: afterwards the game is as after some whole number of the flow's commits,
// never less than an earlier kill left it, and no gold is paid for goods it does not hold.
TEST_P(KilledFlow, LeavesWholeCommitsThroughLockedStarts) {
    const Flow& flow = GetParam();
    const std::string idle = script("idle", kIdle);
    const std::string later =
        script("later", !flow.laterCommit ? kIdle : flow.newPlayer ? kLaterCommit : kLaterCommit + slotDrag(places));

    // The game after k whole commits of the flow, and then the later commits, or (refused) not.
    std::vector<Snapshot> wholes;
    std::vector<Snapshot> refused;
    std::string prefix;
    for (std::size_t k = 0; k <= flow.steps.size(); ++k) {
        if (k > 0) prefix += flow.steps[k - 1];
        for (const std::string* next : {&later, &idle}) {
            saves_tests::copyFiles(arranged, stage.writableDir());
            if (k > 0) run(script("prefix", prefix), 0);
            (next == &later ? wholes : refused).push_back(settle(*next, idle, 0));
        }
        // A new player's next start makes the first start anyway: only the end state is whole.
        if (k > 0 && !flow.newPlayer) {
            ASSERT_FALSE(testing_support::storeDifferences(wholes[k - 1], wholes[k], kEarned).empty())
                << "step " << k << " changed nothing";
        }
    }
    const std::string acted = script("flow", prefix);
    saves_tests::copyFiles(arranged, stage.writableDir());
    const long first = flow.newPlayer ? 0 : run(idle, 0);
    saves_tests::copyFiles(arranged, stage.writableDir());
    const long last = run(acted, 0);
    ASSERT_GT(last, first) << "the flow wrote nothing";

    int kills = 0;
    int restarts = 0;
    int locked = 0;
    int torn = 0;
    int lost = 0;
    int paidTwice = 0;
    std::size_t reached = 0;
    std::vector<int> seen(wholes.size(), 0);
    for (long n = flow.newPlayer ? 1 : first / 2; n <= last; ++n) {
        SCOPED_TRACE("killed after operation " + std::to_string(n) + " of " + std::to_string(last));
        saves_tests::copyFiles(arranged, stage.writableDir());
        int status = 0;
        run(acted, n, &status);
        // A run's count of writes varies a little (a long one's more): one that ended before its
        // kill is checked all the same, as the flow done.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++kills;
        const int lock = n % 2 == 0 ? static_cast<int>(n / 2 % 2) + 1 : 0;
        locked += lock > 0 ? 1 : 0;
        const Snapshot state = settle(later, idle, lock);
        restarts += flow.newPlayer ? 3 : 2;
        const std::vector<Snapshot>& valid = lock == 1 ? refused : wholes;
        std::size_t match = wholes.size();
        for (std::size_t k = 0; k < valid.size(); ++k) {
            if (testing_support::storeDifferences(valid[k], state, kEarned).empty()) match = k;
        }
        if (match == wholes.size()) {
            ++torn;
            ADD_FAILURE() << "killed after operation " << n << (lock == 1 ? ", exclusive lock" : lock == 2 ? ", write lock" : "")
                          << ": as after no whole commit; against the state before:\n"
                          << testing_support::storeDifferences(valid.front(), state, kEarned) << "against the state after:\n"
                          << testing_support::storeDifferences(valid.back(), state, kEarned);
            continue;
        }
        ++seen[match];
        if (goldSpent(state) != goldSpent(valid[match])) {
            ++paidTwice;
            ADD_FAILURE() << "gold spent " << goldSpent(state) << ", the commits made cost " << goldSpent(valid[match]);
        }
        // A later kill cannot undo a commit that an earlier kill already found whole.
        if (match < reached) {
            ++lost;
            ADD_FAILURE() << "as after " << match << " commits, an earlier kill left " << reached;
        }
        reached = std::max(reached, match);
    }
    std::printf("%s: kills %d, restarts %d (%d under a locked store), torn states %d, commits lost %d, gold paid twice %d;"
                " whole commits seen",
                flow.name, kills, restarts, locked, torn, lost, paidTwice);
    for (int count : seen) std::printf(" %d", count);
    std::printf("\n");
    EXPECT_GT(kills, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(paidTwice, 0);
    EXPECT_GT(seen.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(Flows, KilledFlow, ::testing::ValuesIn(kFlows),
                         [](const ::testing::TestParamInfo<Flow>& info) { return std::string(info.param.name); });

}  // namespace
