#include <benchmark/benchmark.h>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "screens/upgrade/shengjiLayer.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// From here on every effect of an upgrade shows: the whitening spinner, particles, light rays.
constexpr int kFramesBeforeMeasuring = 6 * 60;
// Restart before the upgrade completes, so every measured frame is one of a running upgrade.
constexpr float kRestartPercent = 90;

struct UpgradeStage : bench_support::GameBench {
    explicit UpgradeStage(engine::Size frame) : GameBench(frame) {
        DataHandle::getInstance()->setIsGuideFinish(true);
        DataHandle::getInstance()->setAllSpinnerGold(1000000);
        auto* director = engine::Director::getInstance();
        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        home = dynamic_cast<Home*>(scene->getChildren().front());
        home->jumpToFunctionInterface(1);
        screen = dynamic_cast<shengjiLayer*>(home->currentFunctionLayer);
        director->mainLoop(kFrame);
    }

    // Holds the button from a fresh start until every effect shows.
    void startUpgrade() {
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        events.touchEnded(0, button());
        screen->resetUpgradeData();
        events.touchBegan(0, button());
        for (int i = 0; i < kFramesBeforeMeasuring; ++i) engine::Director::getInstance()->mainLoop(kFrame);
    }

    [[nodiscard]] engine::Vec2 button() const { return screen->convertToWorldSpace(engine::Vec2(384, 180)); }

    Home* home = nullptr;
    shengjiLayer* screen = nullptr;
};

// One whole frame of the upgrade screen while an upgrade runs: update and render.
void BM_UpgradeFrame(benchmark::State& state) {
    UpgradeStage stage(engine::Size(static_cast<float>(state.range(0)), static_cast<float>(state.range(1))));
    if (!stage.screen) {
        state.SkipWithError("the upgrade screen did not open");
        return;
    }
    auto* director = engine::Director::getInstance();
    director->setRenderingEnabled(true);
    stage.startUpgrade();
    if (stage.screen->lightRaySprites.empty()) {
        state.SkipWithError("no upgrade is running");
        return;
    }
    for (auto _ : state) {
        director->mainLoop(kFrame);
        if (stage.screen->upgradeProgress->getPercentage() > kRestartPercent) {
            state.PauseTiming();
            stage.startUpgrade();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_UpgradeFrame)
    ->Args({768, 1366})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
