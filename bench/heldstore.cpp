#include <benchmark/benchmark.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A second program holding the store's write lock (BEGIN IMMEDIATE, never committed) until its
// input closes: readers go on, every writer is refused.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& database) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            const char* program =
                "import sqlite3, sys\n"
                "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                "c.execute('BEGIN IMMEDIATE')\n"
                "print('locked', flush=True)\n"
                "sys.stdin.read()\n";
            ::execlp("python3", "python3", "-c", program, database.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        std::string said;
        char c = 0;
        while (said.size() < 16 && ::read(output_, &c, 1) == 1 && c != '\n') said += c;
        locked_ = said == "locked";
    }
    ~WriteLockHolder() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;
    [[nodiscard]] bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool locked_ = false;
};

// Home past the guide, every slot empty: only the main spinner pays, one commit per turn.
struct SwipeStage : bench_support::GameBench {
    SwipeStage() {
        DataHandle::getInstance()->setIsGuideFinish(true);
        auto* director = engine::Director::getInstance();
        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        director->setRenderingEnabled(true);
        for (int i = 0; i < 10; ++i) director->mainLoop(kFrame);
    }
};

// One frame of a swiped main spinner paying its turns, a new swipe every second; with
// range(0) = 1 another program holds the store's write lock throughout, so every payment's
// commit waits in the journal instead of the store.
void BM_SwipeFrame(benchmark::State& state) {
    SwipeStage stage;
    auto* director = engine::Director::getInstance();
    const std::string database = director->getUserDefault().getFilePath();
    director->getUserDefault().checkpoint();
    std::unique_ptr<WriteLockHolder> holder;
    if (state.range(0) == 1) {
        holder = std::make_unique<WriteLockHolder>(database);
        if (!holder->locked()) {
            state.SkipWithError("no second program could take the write lock (python3 with sqlite3 needed)");
            return;
        }
    }
    const double goldBefore = static_cast<double>(DataHandle::getInstance()->getAllSpinnerGold());
    bench_support::GameBench::swipeMainSpinner();
    for (int i = 0; i < 60; ++i) director->mainLoop(kFrame);
    if (DataHandle::getInstance()->getAllSpinnerGold() <= goldBefore) {
        state.SkipWithError("the swipe paid nothing");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) bench_support::GameBench::swipeMainSpinner();
        director->mainLoop(kFrame);
    }
    const double earned = static_cast<double>(DataHandle::getInstance()->getAllSpinnerGold()) - goldBefore;
    state.counters["gold"] = earned;
    state.counters["waiting"] = DataHandle::getInstance()->hasWaitingCommit() ? 1 : 0;
}
BENCHMARK(BM_SwipeFrame)
    ->ArgName("write_locked")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
