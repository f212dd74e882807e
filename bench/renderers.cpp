#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/GameBench.h"

// The two back-ends side by side on the same frames: the CPU renderer (cairo, in bands on
// worker threads) and the GLES 2 one on EGL's surfaceless platform (here Mesa's llvmpipe,
// which rasterises on threads of its own). Each frame is waited for to its end, except in the
// pipelined case, where GL rasterises one frame while the next is updated and recorded, as a
// GPU does: there the time is what a steady stream of frames costs each. Beside the
// wall time: "cpu_all" is the process's CPU time over all its threads, "cpu_main" that of the
// thread that runs the frame and submits the drawing (what would remain on a phone's CPU
// with the GPU doing the rest), both in milliseconds per frame.

namespace {

constexpr float kFrame = 1.0f / 60.0f;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

enum class BackEnd { Cpu, Gl };

// Makes the director draw with the back-end; false, with the benchmark skipped, without GL.
bool useBackEnd(benchmark::State& state, BackEnd backEnd) {
    auto* director = engine::Director::getInstance();
    if (backEnd == BackEnd::Cpu) {
        director->setRenderer(std::make_unique<engine::CairoRenderer>());
        return true;
    }
    std::string why;
    std::unique_ptr<engine::GlRenderer> gl = engine::GlRenderer::createHeadless(why);
    if (!gl) {
        state.SkipWithError(("no GL context: " + why).c_str());
        return false;
    }
    director->setRenderer(std::move(gl));
    return true;
}

// Runs the measured frames: `beforeFrame` (given the frame's number), update and draw, and for
// GL the wait for the GPU to finish: after each frame, or only after the last when pipelined.
void measureFrames(benchmark::State& state, const std::function<void(long)>& beforeFrame = {}, bool pipelined = false) {
    auto* director = engine::Director::getInstance();
    auto* gl = dynamic_cast<engine::GlRenderer*>(&director->getRenderer());
    const double process = bench_support::GameBench::processSeconds();
    const double thread = threadSeconds();
    long frame = 0;
    for (auto _ : state) {
        if (beforeFrame) beforeFrame(frame++);
        director->mainLoop(kFrame);
        if (gl && !pipelined) gl->finish();
    }
    if (gl) gl->finish();
    state.counters["cpu_all"] = benchmark::Counter((bench_support::GameBench::processSeconds() - process) * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["cpu_main"] = benchmark::Counter((threadSeconds() - thread) * 1e3, benchmark::Counter::kAvgIterations);
}

// A fast swipe below the spinner's centre, one step a frame over frames 0 to 3 of `frame`.
void swipeStep(long frame) {
    auto& events = engine::Director::getInstance()->getEventDispatcher();
    const float x = 700 - 200.0f * static_cast<float>(frame);
    if (frame == 0) events.touchBegan(0, engine::Vec2(x, 500));
    if (frame > 0 && frame <= 3) events.touchMoved(0, engine::Vec2(x, 500));
    if (frame == 3) events.touchEnded(0, engine::Vec2(x, 500));
}

// The Home screen of a player past the guide, its main spinner kept turning by a fast swipe
// every two seconds.
void BM_HomeFrame(benchmark::State& state, BackEnd backEnd, bool pipelined) {
    bench_support::GameBench bench(engine::Size(static_cast<float>(state.range(0)), static_cast<float>(state.range(1))));
    if (!useBackEnd(state, backEnd)) return;
    DataHandle::getInstance()->setIsGuideFinish(true);
    auto* director = engine::Director::getInstance();
    director->runWithScene(Home::createScene());
    director->setRenderingEnabled(true);
    for (long i = 0; i < 14; ++i) {
        swipeStep(i);
        director->mainLoop(kFrame);
    }
    measureFrames(state, [](long frame) { swipeStep(frame % 120); }, pipelined);
}

// A 64 x 64 picture: an opaque disc with a soft rim and a stripe, on transparent.
engine::Texture2D* disc() {
    std::vector<std::uint32_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
            const auto a = static_cast<std::uint32_t>(std::clamp((31.5f - d) * 64.0f, 0.0f, 255.0f));
            const std::uint32_t rgb = x > 28 && x < 36 ? 0x3060d0u : 0xd04020u;
            const auto premultiply = [a](std::uint32_t c) { return c * a / 255; };
            pixels[static_cast<std::size_t>(y * 64 + x)] = (a << 24) | (premultiply(rgb >> 16) << 16) |
                                                           (premultiply((rgb >> 8) & 0xffu) << 8) | premultiply(rgb & 0xffu);
        }
    }
    return engine::Texture2D::createWithPixels(pixels.data(), 64, 64);
}

// `state.range(0)` sprites of one picture at seeded places on a 768 x 1366 frame, each turned
// a degree further every frame.
void BM_RotatedSprites(benchmark::State& state, BackEnd backEnd) {
    bench_support::GameBench bench;
    if (!useBackEnd(state, backEnd)) return;
    auto* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    engine::Texture2D* picture = disc();
    std::mt19937 random(17);
    std::uniform_real_distribution<float> x(0, 768), y(0, 1366), angle(0, 360), scale(0.6f, 1.4f);
    std::vector<engine::Sprite*> sprites;
    for (long i = 0; i < state.range(0); ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(picture);
        sprite->setPosition(x(random), y(random));
        sprite->setRotation(angle(random));
        sprite->setScale(scale(random));
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    // Turned by the scheduler, so that the turning is part of the measured frame.
    scene->schedule([&sprites](float) {
        for (engine::Sprite* s : sprites) s->setRotation(s->getRotation() + 1);
    }, "turn");
    director->runWithScene(scene);
    director->setRenderingEnabled(true);
    for (int i = 0; i < 10; ++i) director->mainLoop(kFrame);
    measureFrames(state);
}

void frames(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK_CAPTURE(BM_HomeFrame, cpu, BackEnd::Cpu, false)->Args({768, 1366})->Args({1080, 1920})->Apply(frames);
BENCHMARK_CAPTURE(BM_HomeFrame, gl, BackEnd::Gl, false)->Args({768, 1366})->Args({1080, 1920})->Apply(frames);
BENCHMARK_CAPTURE(BM_HomeFrame, gl_pipelined, BackEnd::Gl, true)->Args({768, 1366})->Args({1080, 1920})->Apply(frames);
BENCHMARK_CAPTURE(BM_RotatedSprites, cpu, BackEnd::Cpu)->Arg(100)->Arg(1000)->Arg(5000)->Apply(frames);
BENCHMARK_CAPTURE(BM_RotatedSprites, gl, BackEnd::Gl)->Arg(100)->Arg(1000)->Arg(5000)->Apply(frames);
