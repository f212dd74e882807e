/*
 * Checks the director's frame loop, its queue of functions handed over from other threads, its
 * fixed clock and the engine's seeded random source. The loop tests build a Stage first, reach the
 * shared Director through getInstance() and step time themselves with stage.frames().
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/base/Director.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

using engine::Director;

TEST(Director, StoppedLoopRunsNothingUntilStarted) {
    testing_support::Stage stage;
    auto* scene = engine::Scene::create();
    stage.run(scene);
    int ticks = 0;
    scene->schedule([&](float) { ++ticks; }, "tick");
    Director::getInstance()->stopAnimation();
    stage.frames(5);
    EXPECT_EQ(ticks, 0);
    Director::getInstance()->startAnimation();
    stage.frames(5);
    EXPECT_EQ(ticks, 5);
}

TEST(Director, MainThreadQueueRunsAtTheStartOfTheNextFrame) {
    testing_support::Stage stage;
    stage.run(engine::Scene::create());
    std::thread::id ranOn;
    std::thread worker([&] {
        Director::getInstance()->performFunctionInMainThread([&] { ranOn = std::this_thread::get_id(); });
    });
    worker.join();
    // The worker is already joined, so an id that is still the default shows that the function was
    // queued and did not run on the calling thread.
    EXPECT_EQ(ranOn, std::thread::id());
    stage.frames(1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(Director, FixedClockAdvancesWithTheFrames) {
    testing_support::Stage stage;
    stage.run(engine::Scene::create());
    const double start = Director::getInstance()->clock().now();
    stage.frames(120);
    // 120 frames make 2 seconds, so one frame is 1/60 s; 432000 frames in total make 7200 s.
    EXPECT_NEAR(Director::getInstance()->clock().now() - start, 2.0, 1e-6);
    // Two hours of frames stay on time against an epoch-sized start.
    stage.frames(432000 - 120);
    EXPECT_NEAR(Director::getInstance()->clock().now() - start, 7200.0, 1e-3);
}

TEST(Director, SeededRandomSourceRepeats) {
    auto draw = [](std::uint64_t seed) {
        engine::Random random;
        random.seed(seed);
        std::vector<double> values;
        for (int i = 0; i < 5; ++i) values.push_back(random.nextDouble());
        return values;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
    for (double v : draw(9)) {
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
}

}  // namespace
