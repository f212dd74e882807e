#include <benchmark/benchmark.h>

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "screens/language/SetLanguageLayer.h"
#include "screens/welcome/WelcomePage.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void runFrames(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) engine::Director::getInstance()->mainLoop(kFrame);
}

// One rendered frame of the last welcome page, the busiest: the icon and nine firework effects.
void BM_WelcomeFireworksFrame(benchmark::State& state) {
    bench_support::GameBench bench(engine::Size(static_cast<float>(state.range(0)), static_cast<float>(state.range(1))));
    auto* director = engine::Director::getInstance();
    director->runWithScene(WelcomePage::createScene());
    runFrames(8.1f + 6.0f + 0.5f + 0.5f);
    director->setRenderingEnabled(true);
    // The page lasts two seconds; start it again before it hands over to the Home scene.
    int frames = 0;
    for (auto _ : state) {
        director->mainLoop(kFrame);
        if (++frames == 60) {
            state.PauseTiming();
            director->setRenderingEnabled(false);
            director->replaceScene(WelcomePage::createScene());
            runFrames(8.1f + 6.0f + 0.5f + 0.5f);
            director->setRenderingEnabled(true);
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_WelcomeFireworksFrame)
    ->Args({768, 1366})
    ->Args({1080, 1920})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A tap on a language entry: the highlight moves and Language.plist is read and written whole.
void BM_LanguageTap(benchmark::State& state) {
    bench_support::GameBench bench;
    auto* director = engine::Director::getInstance();
    auto* scene = engine::Scene::create();
    SetLanguageLayer* list = SetLanguageLayer::create();
    scene->addChild(list);
    director->runWithScene(scene);
    director->mainLoop(kFrame);
    auto& events = director->getEventDispatcher();
    const float half = list->visibleSize.height / 2;
    int entry = 0;
    for (auto _ : state) {
        const engine::Vec2 at(384, half + 160.0f * static_cast<float>(3 - entry));
        events.touchBegan(0, at);
        events.touchEnded(0, at);
        entry = (entry + 1) % SetLanguageLayer::kLanguageCount;
    }
}
BENCHMARK(BM_LanguageTap)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
