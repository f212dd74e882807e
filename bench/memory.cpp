#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/CairoRenderer.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "support/GameBench.h"

// The process's resident memory on the Home screen at 768 x 1366 on the CPU renderer, with all
// 50 spinners owned (five in the slots, the rest in the backpack): `rss_mb` with the drawer
// closed, and with it open and drawn for 5 s (goal: at most 55 MB), `drawer_mb` the difference.
// `peak_mb` is the highest resident memory from the last closed frame on, so the drawer's opening
// included: the kernel's high-water mark is reset there (0 where it cannot be).

namespace {

constexpr float kFrame = 1.0f / 60.0f;

double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Writing 5 sets the high-water mark to the present resident size.
bool resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

void BM_HomeMemory(benchmark::State& state, bool drawerOpen) {
    for (auto _ : state) {
        state.PauseTiming();
        double closed = 0;
        double shown = 0;
        double peak = 0;
        {
            bench_support::GameBench bench;
            auto* director = engine::Director::getInstance();
            director->setRenderer(std::make_unique<engine::CairoRenderer>());
            auto* data = DataHandle::getInstance();
            data->setIsGuideFinish(true);
            for (int i = 0; i < 50; ++i) {
                const std::string id = std::to_string(10001 + i);
                data->setSpinnerInfoToPlist(id, "SpinnerIsUnLocked", true);
                if (i < 5) {
                    data->setCardslotInfoToPlist(i, "isSlotUnLocked", true);
                    data->setCardslotInfoToPlist(i, "isSlotEmpty", false);
                    data->setCardslotInfoToPlist(i, "currentSlotSpinnerId", id);
                    data->setSpinnerInfoToPlist(id, "SpinnerIsUsed", true);
                }
            }
            director->runWithScene(Home::createScene());
            director->setRenderingEnabled(true);
            for (int i = 0; i < 30; ++i) director->mainLoop(kFrame);
            closed = statusMegabytes("VmRSS:");
            const bool peakKnown = resetPeak();
            if (drawerOpen) {
                auto& events = director->getEventDispatcher();
                events.touchBegan(0, engine::Vec2(384, 113));
                events.touchEnded(0, engine::Vec2(384, 113));
                for (int i = 0; i < 300; ++i) director->mainLoop(kFrame);
            }
            shown = statusMegabytes("VmRSS:");
            if (peakKnown) peak = statusMegabytes("VmHWM:");
        }
        state.counters["rss_mb"] = shown;
        state.counters["drawer_mb"] = shown - closed;
        state.counters["peak_mb"] = peak;
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_HomeMemory, drawer_closed, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HomeMemory, drawer_open, true)->Iterations(1)->Unit(benchmark::kMillisecond);
