#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/base/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kTick = "adjustCircleNumUpdate";

// A Home screen past the guide with a spinner in each of the five slots and both props running
// for good; with `mainTurning` the main spinner also turns steadily at 1200 degrees a second.
struct IncomeStage : bench_support::GameBench {
    explicit IncomeStage(bool mainTurning) {
        auto* director = engine::Director::getInstance();
        auto* data = DataHandle::getInstance();
        data->setIsGuideFinish(true);
        for (int slot = 0; slot < 5; ++slot) {
            data->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
            data->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
            data->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", std::to_string(10006 + 5 * slot));
        }

        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        home = dynamic_cast<Home*>(scene->getChildren().front());
        // The tick is timed on its own; the frame loop only moves the world on.
        home->unschedule(kTick);
        data->setCurrentAutoSpeedPropTime(1000000000);
        data->setCurrentGoldPropTime(1000000000);
        if (mainTurning) home->mainSpinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(1, 1200)));
        for (int i = 0; i < 120; ++i) frame();
    }

    void frame() {
        engine::Director::getInstance()->mainLoop(kFrame);
        home->adjustCircleNumUpdate(kFrame);
    }

    Home* home = nullptr;
};

// One income tick. Frames that pay (gold stored, the counter redrawn), count the props down or
// throw coins are part of the mix, as in the game; the counters give the per-frame spread.
// Argument 0: the main spinner stands still; 1: it turns too.
void BM_IncomeTick(benchmark::State& state) {
    IncomeStage stage(state.range(0) != 0);
    auto* director = engine::Director::getInstance();
    std::vector<double> frames;
    for (auto _ : state) {
        director->mainLoop(kFrame);
        const auto begin = std::chrono::steady_clock::now();
        stage.home->adjustCircleNumUpdate(kFrame);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - begin).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames[static_cast<std::size_t>(q * static_cast<double>(frames.size() - 1))] * 1e6; };
    state.counters["frame_median_us"] = at(0.5);
    state.counters["frame_p99_us"] = at(0.99);
    state.counters["frame_max_us"] = frames.back() * 1e6;
}
BENCHMARK(BM_IncomeTick)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(6000)  // 100 s of play
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
