#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"

extern char** environ;

namespace {

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// WHIRLIGO_PLAYER times another build's player, for a comparison on the same machine.
std::string player() {
    const char* other = std::getenv("WHIRLIGO_PLAYER");
    return other && *other ? other : WHIRLIGO_PLAYER;
}

std::string makeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-start-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// One whole process, from its start until it has drawn one frame and quit; CPU over all its threads.
Run runPlayer(const std::string& dataDir, int width, int height) {
    const std::string program = player();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::vector<std::string> args = {program,
                                     "--headless", "--render",
                                     "--frames", "1",
                                     "--size", size,
                                     "--data-dir", dataDir,
                                     "--resources", WHIRLIGO_RESOURCE_DIR,
                                     "--network", "off",
                                     "--clock", "2026-01-01 12:00:00"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return {-1, -1};
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    const auto end = std::chrono::steady_clock::now();
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return {std::chrono::duration<double>(end - start).count(), seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// After a first start in `dir`: a player past the guide with five spinners turning in the slots,
// as the game's own store keeps it.
void arrangeGameInProgress(const std::string& dir) {
    engine::Director::destroyInstance();
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(engine::Logger::Console::Off);
    auto& files = director->getFileUtils();
    files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
    files.setWritablePath(dir);
    files.addSearchPath("res/");
    files.addSearchPath("fonts/");
    DataHandle* data = DataHandle::getInstance();
    data->setIsGuideFinish(true);
    data->setAllSpinnerGold(123456);
    for (int slot = 0; slot < 5; ++slot) {
        const std::string id = std::to_string(10002 + slot);
        data->setSpinnerInfoToPlist(id, "SpinnerIsUnLocked", engine::Value(true));
        data->setSpinnerInfoToPlist(id, "SpinnerIsUsed", engine::Value(true));
        data->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", engine::Value(id));
        data->setCardslotInfoToPlist(slot, "isSlotEmpty", engine::Value(false));
        data->setCardslotInfoToPlist(slot, "isSlotUnLocked", engine::Value(true));
        data->setCardslotInfoToPlist(slot, "isCanUnLocked", engine::Value(false));
    }
    data->checkpointStore();
    engine::Director::destroyInstance();
}

// Times a start a measured iteration, in a data directory `dataDir` gives for it; `done` is
// called with that directory after each start.
void timeStarts(benchmark::State& state, const std::function<std::string()>& dataDir,
                const std::function<void(const std::string&)>& done = {}) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    double cpu = 0;
    for (auto _ : state) {
        const std::string dir = dataDir();
        const Run run = runPlayer(dir, width, height);
        if (done) done(dir);
        if (run.wallSeconds < 0) {
            state.SkipWithError("the player failed");
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
}

// Start to first frame of a returning player: the Home screen, drawn once.
void BM_StartGameInProgress(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const std::string dir = makeDir();
    const bool firstStart = runPlayer(dir, width, height).wallSeconds >= 0;
    arrangeGameInProgress(dir);
    // This run copies the tables the game copies on first use; later starts find them there.
    if (!firstStart || runPlayer(dir, width, height).wallSeconds < 0) {
        state.SkipWithError("the player failed");
    } else {
        timeStarts(state, [&dir] { return dir; });
    }
    std::filesystem::remove_all(dir);
}

// Start to first frame of the very first start: an empty data directory, the welcome pages.
void BM_StartFirstTime(benchmark::State& state) {
    timeStarts(state, makeDir, [](const std::string& dir) { std::filesystem::remove_all(dir); });
}

// One process a repetition, so that the median is that of whole runs. The Time column is the
// player's wall time; cpu_ms its CPU time over all threads (the CPU column is this program's).
BENCHMARK(BM_StartGameInProgress)
    ->Args({768, 1366})
    ->Args({1080, 1920})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartFirstTime)
    ->Args({768, 1366})
    ->Args({1080, 1920})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

}  // namespace
