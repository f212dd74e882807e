#include <benchmark/benchmark.h>

#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct HomeStage : bench_support::GameBench {
    explicit HomeStage(engine::Size frame) : GameBench(frame) {
        // A player past the guide, whose steps would darken the screen.
        DataHandle::getInstance()->setIsGuideFinish(true);
        auto* director = engine::Director::getInstance();
        engine::Scene* scene = Home::createScene();
        director->runWithScene(scene);
        home = dynamic_cast<Home*>(scene->getChildren().front());
    }

    // A fast swipe below the centre, so the main spinner turns during the measured frames.
    void spin() {
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        events.touchBegan(0, engine::Vec2(700, 500));
        for (int i = 1; i <= 3; ++i) {
            engine::Director::getInstance()->mainLoop(kFrame);
            events.touchMoved(0, engine::Vec2(700 - 200.0f * static_cast<float>(i), 500));
        }
        events.touchEnded(0, engine::Vec2(100, 500));
    }

    Home* home = nullptr;
};

// One whole frame of the Home screen while its spinner turns: update and render.
void BM_HomeFrame(benchmark::State& state) {
    HomeStage stage(engine::Size(static_cast<float>(state.range(0)), static_cast<float>(state.range(1))));
    auto* director = engine::Director::getInstance();
    director->setRenderingEnabled(true);
    stage.spin();
    for (int i = 0; i < 10; ++i) director->mainLoop(kFrame);
    for (auto _ : state) director->mainLoop(kFrame);
}
BENCHMARK(BM_HomeFrame)
    ->Args({768, 1366})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The pixel hit test on the main spinner's opaque centre.
void BM_PixelHitTest(benchmark::State& state) {
    HomeStage stage(engine::Size(768, 1366));
    engine::Sprite* spinner = stage.home->mainSpinner;
    const engine::Size size = spinner->getContentSize();
    const engine::Vec2 centre(size.width / 2, size.height / 2);
    int hits = 0;
    for (auto _ : state) hits += stage.home->getSpriteOpAtPoint(spinner, centre) > 0 ? 1 : 0;
    if (hits == 0) state.SkipWithError("the centre of the spinner did not hit");
}
BENCHMARK(BM_PixelHitTest)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
