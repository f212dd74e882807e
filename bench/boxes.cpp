#include <benchmark/benchmark.h>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "screens/boxes/OpenBoxLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Frames of the opening measured before it starts again: the armature turns and the particles
// fly during the first 1.25 s of the 1.8 s.
constexpr int kOpeningFrames = 60;

struct BoxStage : bench_support::GameBench {
    explicit BoxStage(engine::Size frame) : GameBench(frame) {
        auto* director = engine::Director::getInstance();
        DataHandle::getInstance()->setIsGuideFinish(true);
        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        home = dynamic_cast<Home*>(scene->getChildren().front());
        DataHandle::getInstance()->setCurrentBoxNum(100000);
        home->jumpToFunctionInterface(2);
        screen = dynamic_cast<kaixiangLayer*>(home->currentFunctionLayer);
        director->setRenderingEnabled(true);
        director->mainLoop(kFrame);
    }

    // A tap on the box starts its opening.
    void startOpening() const {
        screen->refreshLayer();
        const engine::Vec2 box(384, home->visibleSize.height / 2 + 100);
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        events.touchBegan(0, box);
        events.touchEnded(0, box);
    }

    Home* home = nullptr;
    kaixiangLayer* screen = nullptr;
};

engine::Size frameOf(const benchmark::State& state) {
    return {static_cast<float>(state.range(0)), static_cast<float>(state.range(1))};
}

// One whole frame (update and render) while the box opens: the armature, its particles and
// the box screen over the Home screen.
void BM_BoxOpeningFrame(benchmark::State& state) {
    BoxStage stage(frameOf(state));
    if (!stage.screen) {
        state.SkipWithError("the box screen did not open");
        return;
    }
    auto* director = engine::Director::getInstance();
    int frame = 0;
    stage.startOpening();
    for (auto _ : state) {
        director->mainLoop(kFrame);
        if (++frame == kOpeningFrames) {
            state.PauseTiming();
            stage.startOpening();
            frame = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BoxOpeningFrame)
    ->Args({768, 1366})
    ->Args({1080, 2340})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One whole frame of the opened box: five bobbing bubbles and the second particle burst.
void BM_OpenedBoxFrame(benchmark::State& state) {
    BoxStage stage(frameOf(state));
    if (!stage.screen) {
        state.SkipWithError("the box screen did not open");
        return;
    }
    auto* director = engine::Director::getInstance();
    stage.screen->addChild(OpenBoxLayer::create(), 10);
    for (int i = 0; i < 15; ++i) director->mainLoop(kFrame);
    for (auto _ : state) director->mainLoop(kFrame);
}
BENCHMARK(BM_OpenedBoxFrame)
    ->Args({768, 1366})
    ->Args({1080, 2340})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
