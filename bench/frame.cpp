#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/actions/MoveBy.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Speed.h"
#include "engine/base/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace {

constexpr int kNodes = 200;
constexpr int kActions = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The frame is made of sprites showing one small picture.
engine::Node* makeNode() {
    static const std::vector<std::uint32_t> pixels(32 * 32, 0xff3366ccu);
    return engine::Sprite::createWithTexture(engine::Texture2D::createWithPixels(pixels.data(), 32, 32));
}

// Half the actions are spinners (an endless rotation under a speed control), half shuttle back
// and forth with a sequence of moves; they sit on every fourth node.
engine::Action* makeAction(int i) {
    if (i % 2 == 0) {
        return engine::Speed::create(engine::RepeatForever::create(engine::RotateBy::create(1, 720)),
                                     1 + static_cast<float>(i % 3) * 0.5f);
    }
    return engine::RepeatForever::create(engine::Sequence::create(engine::MoveBy::create(0.5f, engine::Vec2(20, 0)),
                                                                  engine::MoveBy::create(0.5f, engine::Vec2(-20, 0))));
}

engine::Scene* buildScene() {
    auto* scene = engine::Scene::create();
    const int stride = kNodes / kActions;
    for (int i = 0; i < kNodes; ++i) {
        engine::Node* node = makeNode();
        node->setPosition(static_cast<float>(i % 20) * 38, static_cast<float>(i / 20) * 130);
        if (i % stride == 0) node->runAction(makeAction(i / stride));
        scene->addChild(node);
    }
    return scene;
}

// One update-only frame (no draw function) of a running scene.
void BM_Frame(benchmark::State& state) {
    engine::Director::destroyInstance();
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = buildScene();
    director->runWithScene(scene);
    director->mainLoop(kFrame);
    std::size_t running = 0;
    for (const engine::Node* node : scene->getChildren()) running += node->getNumberOfRunningActions();
    if (running != static_cast<std::size_t>(kActions)) state.SkipWithError("the scene does not run the expected actions");
    for (auto _ : state) director->mainLoop(kFrame);
    engine::Director::destroyInstance();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
