#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/Director.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/Stage.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }
engine::UserDefault& prefs() { return engine::Director::getInstance()->getUserDefault(); }

// Large enough that one write spans many pages, so kills land inside writes too.
ValueMap table(const std::string& mark) {
    ValueVector rows;
    for (int i = 0; i < 300; ++i) {
        ValueMap row;
        row["id"] = Value(i);
        row["mark"] = Value(mark);
        row["price"] = Value(i * 1.25);
        row["name"] = Value("陀螺 " + mark + std::to_string(i));
        rows.emplace_back(std::move(row));
    }
    ValueMap whole;
    whole["mark"] = Value(mark);
    whole["rows"] = Value(std::move(rows));
    return whole;
}

// The child's whole life: rewrite both stores, alternating, until it is killed.
[[noreturn]] void rewriteForever(const std::string& path, const ValueMap (&tables)[2], const std::string (&values)[2]) {
    for (unsigned n = 1;; ++n) {
        files().writeValueMapToFile(tables[n % 2], path);
        prefs().setStringForKey("state", values[n % 2]);
    }
}

}  // namespace

TEST(CrashSafety, AWriterKilledAtRandomLeavesTheOldOrTheNewContents) {
    testing_support::Stage stage;
    const std::string path = stage.writableDir().string() + "/table.plist";
    const ValueMap tables[2] = {table("A"), table("B")};
    const std::string values[2] = {std::string(20000, 'a'), std::string(30000, 'b')};
    // A few rounds of what the child does, to learn how long one takes on this build: the kills
    // are spread over a few rounds whatever the speed (sanitizers make it several times slower).
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 3;
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(files().writeValueMapToFile(tables[0], path));
        ASSERT_TRUE(prefs().setStringForKey("state", values[0]));
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto round = std::chrono::duration_cast<std::chrono::microseconds>(elapsed) / kRounds;
    const int maxDelay = static_cast<int>(std::min<std::int64_t>(round.count() * 5 / 2, 50000));
    // A connection must not cross a fork: the child opens its own.
    prefs().close();

    engine::Random random;
    random.seed(99);
    int seen[2][2] = {};  // [store][which content]
    for (int kill = 0; kill < 200; ++kill) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) rewriteForever(path, tables, values);
        ::usleep(static_cast<useconds_t>(random.nextInt(0, maxDelay)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;

        ValueMap now = files().getValueMapFromFile(path);
        ASSERT_TRUE(now == tables[0] || now == tables[1]) << "kill " << kill << ": plist is neither old nor new";
        ++seen[0][now == tables[1]];
        std::string state = prefs().getStringForKey("state", "missing");
        ASSERT_TRUE(state == values[0] || state == values[1]) << "kill " << kill << ": " << state.substr(0, 20);
        ++seen[1][state == values[1]];
        prefs().close();
        ASSERT_TRUE(stage.logLines().empty()) << stage.logLines().front();
    }
    // Both contents turned up, so the kills did land between writes and not only before the first.
    EXPECT_GT(seen[0][0], 0);
    EXPECT_GT(seen[0][1], 0);
    EXPECT_GT(seen[1][0], 0);
    EXPECT_GT(seen[1][1], 0);
    // A temporary left behind is a kill that landed inside a plist write, the case that matters.
    int interrupted = 0;
    for (const auto& entry : std::filesystem::directory_iterator(stage.writableDir())) {
        interrupted += entry.path().filename().string().rfind(".table.plist.", 0) == 0;
    }
    EXPECT_GT(interrupted, 0);
    std::printf("plist A/B %d/%d, preference A/B %d/%d, %d kills inside a plist write\n", seen[0][0], seen[0][1],
                seen[1][0], seen[1][1], interrupted);
}
