#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/CairoRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "home/Home.h"
#include "screens/achievements/chengjiuLayer.h"
#include "support/GameBench.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One whole frame (update and render) of the achievements screen over the Home screen while a
// finger drags its list up and down, state.range(2) design units a frame over 20 frames each
// way (0: the finger held still). Per frame, `damaged_px` is the frame's pixels that changed,
// and of the list's content `drawn_px` the pixels drawn again, `moved_px` those moved instead
// and `copied_px` those of the frame copied from the moved ones where they are opaque: what a
// drag costs beyond copying the view grows with the drawn ones. With state.range(3) set, the
// reference: every frame drawn whole.
void BM_AchievementsScrollFrame(benchmark::State& state) {
    const engine::Size frameSize(static_cast<float>(state.range(0)), static_cast<float>(state.range(1)));
    bench_support::GameBench bench(frameSize);
    DataHandle::getInstance()->setIsGuideFinish(true);
    auto* director = engine::Director::getInstance();
    engine::Scene* scene = Home::createScene();
    director->runWithScene(scene);
    auto* home = dynamic_cast<Home*>(scene->getChildren().front());
    director->mainLoop(kFrame);
    home->jumpToFunctionInterface(3);
    auto* screen = dynamic_cast<chengjiuLayer*>(home->currentFunctionLayer);
    if (!screen || screen->achRows.size() != 9) {
        state.SkipWithError("the achievements screen did not open with nine rows");
        return;
    }
    director->setRenderingEnabled(true);
    for (int i = 0; i < 10; ++i) director->mainLoop(kFrame);

    auto& events = director->getEventDispatcher();
    events.touchBegan(0, engine::Vec2(384, 500));
    const float top = screen->achScrollView->getContentOffset().y;
    events.touchMoved(0, engine::Vec2(384, 510));
    director->mainLoop(kFrame);
    if (screen->achScrollView->getContentOffset().y == top) {
        state.SkipWithError("the list did not scroll");
        return;
    }
    auto* cpu = dynamic_cast<engine::CairoRenderer*>(&director->getRenderer());
    double damaged = 0;
    double drawn = 0;
    double moved = 0;
    double copied = 0;
    int frame = 1;
    for (auto _ : state) {
        // Up for 20 frames, down for 20, within the list's range.
        const int phase = ++frame % 40;
        const auto y = static_cast<float>(500 + state.range(2) * (phase < 20 ? phase : 40 - phase));
        events.touchMoved(0, engine::Vec2(384, y));
        if (cpu && state.range(3) != 0) cpu->invalidate();
        director->mainLoop(kFrame);
        if (cpu) {
            for (const engine::PixelRect& r : cpu->lastDamage()) damaged += static_cast<double>(r.area());
            drawn += static_cast<double>(cpu->lastContentDrawn());
            moved += static_cast<double>(cpu->lastContentMoved());
            copied += static_cast<double>(cpu->lastContentCopied());
        }
    }
    state.counters["damaged_px"] = benchmark::Counter(damaged, benchmark::Counter::kAvgIterations);
    state.counters["drawn_px"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
    state.counters["moved_px"] = benchmark::Counter(moved, benchmark::Counter::kAvgIterations);
    state.counters["copied_px"] = benchmark::Counter(copied, benchmark::Counter::kAvgIterations);
    events.touchEnded(0, engine::Vec2(384, 500));
}
BENCHMARK(BM_AchievementsScrollFrame)
    ->Args({768, 1366, 0, 0})
    ->Args({768, 1366, 2, 0})
    ->Args({768, 1366, 6, 0})
    ->Args({768, 1366, 15, 0})
    ->Args({768, 1366, 6, 1})
    ->Args({432, 768, 10, 0})
    ->Args({432, 768, 10, 1})
    ->Args({1080, 2340, 10, 0})
    ->Args({1080, 2340, 10, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The reference for a drag's frame: copying the list view's pixels (the frame below the tabs,
// state.range(0) x state.range(1) with 92 of 1366 design rows left out) from one frame-sized
// buffer into another, row by row, as the frame takes them from the list's layer.
void BM_ViewCopy(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto height = static_cast<std::size_t>(state.range(1));
    const std::size_t top = height * 92 / 1366;
    std::vector<std::uint32_t> from(width * height, 0xff203040u);
    std::vector<std::uint32_t> to(width * height);
    for (auto _ : state) {
        for (std::size_t y = top; y < height; ++y) std::memcpy(&to[y * width], &from[y * width], width * sizeof(std::uint32_t));
        benchmark::ClobberMemory();
    }
    state.counters["copied_px"] = static_cast<double>(width * (height - top));
}
BENCHMARK(BM_ViewCopy)
    ->Args({768, 1366})
    ->Args({432, 768})
    ->Args({1080, 2340})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
