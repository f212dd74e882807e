#include <benchmark/benchmark.h>

#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Value.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

enum class Slots { Turning, Empty };

struct HomeStage : bench_support::GameBench {
    HomeStage(engine::Size frame, Slots slots) : GameBench(frame) {
        // A player past the guide, whose steps would darken the screen.
        DataHandle* data = DataHandle::getInstance();
        data->setIsGuideFinish(true);
        for (int position = 0; position < 5; ++position) {
            data->setCardslotInfoToPlist(position, "isSlotUnLocked", engine::Value(true));
            data->setCardslotInfoToPlist(position, "isSlotEmpty", engine::Value(slots == Slots::Empty));
            data->setCardslotInfoToPlist(position, "currentSlotSpinnerId", engine::Value(std::to_string(10001 + position)));
        }
        auto* director = engine::Director::getInstance();
        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        home = dynamic_cast<Home*>(scene->getChildren().front());
        director->setRenderingEnabled(true);
        for (int i = 0; i < 10; ++i) director->mainLoop(kFrame);
    }

    // The main spinner stopped at an angle, which costs a filtered drawing when it is drawn.
    void stopAt(float degrees) {
        home->mainSpinner->stopAllActions();
        home->mainSpinner->setRotation(degrees);
        for (int i = 0; i < 10; ++i) engine::Director::getInstance()->mainLoop(kFrame);
    }

    Home* home = nullptr;
};

engine::Size frameOf(const benchmark::State& state) {
    return engine::Size(static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
}

// The main spinner kept turning by a new swipe every second, the five slot spinners turning.
void BM_HomeSpinnerTurning(benchmark::State& state) {
    HomeStage stage(frameOf(state), Slots::Turning);
    auto* director = engine::Director::getInstance();
    bench_support::GameBench::swipeMainSpinner();
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) bench_support::GameBench::swipeMainSpinner();
        director->mainLoop(kFrame);
    }
}

// The main spinner still at 45°, the five slot spinners turning.
void BM_HomeSlotsTurning(benchmark::State& state) {
    HomeStage stage(frameOf(state), Slots::Turning);
    stage.stopAt(45);
    auto* director = engine::Director::getInstance();
    for (auto _ : state) director->mainLoop(kFrame);
}

// Nothing moves: the main spinner still at 45°, the slots empty.
void BM_HomeUnchanged(benchmark::State& state) {
    HomeStage stage(frameOf(state), Slots::Empty);
    stage.stopAt(45);
    auto* director = engine::Director::getInstance();
    for (auto _ : state) director->mainLoop(kFrame);
}

// Wall time, and CPU time over every thread of the process (the render bands included).
#define HOME_FRAME(name, unit)                                                           \
    BENCHMARK(name)                                                                      \
        ->Args({768, 1366})                                                              \
        ->Args({1080, 1920})                                                             \
        ->Unit(unit)                                                                     \
        ->MeasureProcessCPUTime()                                                        \
        ->UseRealTime()                                                                  \
        ->Repetitions(5)                                                                 \
        ->ReportAggregatesOnly(true)

HOME_FRAME(BM_HomeSpinnerTurning, benchmark::kMillisecond);
HOME_FRAME(BM_HomeSlotsTurning, benchmark::kMillisecond);
HOME_FRAME(BM_HomeUnchanged, benchmark::kMicrosecond);

// The pixel hit test on the main spinner's opaque centre.
void BM_PixelHitTest(benchmark::State& state) {
    HomeStage stage(engine::Size(768, 1366), Slots::Turning);
    engine::Sprite* spinner = stage.home->mainSpinner;
    const engine::Size size = spinner->getContentSize();
    const engine::Vec2 centre(size.width / 2, size.height / 2);
    int hits = 0;
    for (auto _ : state) hits += stage.home->getSpriteOpAtPoint(spinner, centre) > 0 ? 1 : 0;
    if (hits == 0) state.SkipWithError("the centre of the spinner did not hit");
}
BENCHMARK(BM_PixelHitTest)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
