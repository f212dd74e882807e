#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/base/Director.h"
#include "engine/render/CairoRenderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "support/GameBench.h"

// 16 of the game's particle systems (res/ani/10: 160 faded, tinted, added sprites each, emitted
// fast enough to stay full) spread over a 768 x 1366 frame on the CPU renderer. `cpu_all` is the process's CPU
// time over all threads in milliseconds per frame (goal: at most 5); `plain` draws the same
// count of untinted, unfaded sprites that cover, for reference.

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void BM_ParticleSystems(benchmark::State& state, bool plain) {
    bench_support::GameBench bench;
    auto* director = engine::Director::getInstance();
    director->setRenderer(std::make_unique<engine::CairoRenderer>());
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::LayerColor::create(engine::Color4B(20, 30, 60, 255)));
    for (int i = 0; i < 16; ++i) {
        engine::ParticleSystem* particles = engine::ParticleSystem::create("res/ani/10/10.plist");
        if (!particles) return state.SkipWithError("res/ani/10/10.plist does not load");
        // Emitted fast enough that every system holds its 160.
        engine::ParticleConfig config = particles->getConfig();
        config.emissionRate = 200;
        if (plain) {
            config.additive = false;
            config.startColor = config.endColor = engine::ParticleColor{};
        }
        particles->setConfig(config);
        particles->setPosition(96.0f + static_cast<float>(i % 4) * 192, 170.0f + static_cast<float>(i / 4) * 340);
        scene->addChild(particles);
    }
    director->runWithScene(scene);
    director->setRenderingEnabled(true);
    for (int i = 0; i < 180; ++i) director->mainLoop(kFrame);
    const double before = bench_support::GameBench::processSeconds();
    for (auto _ : state) director->mainLoop(kFrame);
    state.counters["cpu_all"] = benchmark::Counter((bench_support::GameBench::processSeconds() - before) * 1e3, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK_CAPTURE(BM_ParticleSystems, game, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK_CAPTURE(BM_ParticleSystems, plain, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
