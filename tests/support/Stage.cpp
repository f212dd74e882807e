/*
 * Gives a test an engine with repeatable time, randomness and files, and drives it by hand. The
 * constructor replaces the global director and configures it; after run() has started a scene,
 * time moves only through frames(), which the other waiting and swiping methods call. Touches go
 * straight to the dispatcher. Log lines collect in logs_ through a hook that the director holds
 * until the destructor destroys it.
 */
#include "support/Stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/platform/FileUtils.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace testing_support {

namespace {

std::filesystem::path makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

}  // namespace

Stage::Stage(engine::Size frameSize) : writable_(makeTempDir()) {
    // Drops a director left by earlier code, so that getInstance() below builds a new one.
    engine::Director::destroyInstance();
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(std::getenv("WHIRLIGO_TEST_LOG") ? engine::Logger::Console::Everything
                                                                    : engine::Logger::Console::Off);
    // The hook captures this object, which is why a Stage is not copyable and destroys the
    // director itself.
    director->logger().setHook([this](const std::string& line) { logs_.push_back(line); });
    director->clock().setFixed(kStartTime);
    director->random().seed(20261223);
    auto view = std::make_unique<engine::View>("Whirligo", frameSize);
    view->setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    director->setView(std::move(view));
    director->setAnimationInterval(1.0 / 60.0);
    auto& files = director->getFileUtils();
    files.setWritablePath(writable_.string());
    files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
    files.setSearchPaths({});
}

Stage::~Stage() {
    // The director goes first, while logs_ and the writable directory it was given still exist.
    engine::Director::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(writable_, ec);
}

void Stage::run(engine::Scene* scene) { engine::Director::getInstance()->runWithScene(scene); }

void Stage::frames(int count) {
    auto* director = engine::Director::getInstance();
    for (int i = 0; i < count; ++i) director->mainLoop(1.0f / 60.0f);
}

// Rounded to the nearest frame: 0.5 s runs 30 frames.
void Stage::seconds(float s) { frames(static_cast<int>(std::lround(s * 60.0f))); }

void Stage::touchDown(engine::Vec2 designPoint) {
    engine::Director::getInstance()->getEventDispatcher().touchBegan(0, designPoint);
}

bool Stage::framesUntil(const std::function<bool()>& done) {
    // Measured in real time, because the director's clock is fixed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Checked before the first frame, so a condition that already holds costs no frame.
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Stage::touchMove(engine::Vec2 designPoint) {
    engine::Director::getInstance()->getEventDispatcher().touchMoved(0, designPoint);
}

void Stage::touchUp(engine::Vec2 designPoint) {
    engine::Director::getInstance()->getEventDispatcher().touchEnded(0, designPoint);
}

void Stage::tap(engine::Vec2 designPoint) {
    touchDown(designPoint);
    touchUp(designPoint);
}

void Stage::swipe(engine::Vec2 from, engine::Vec2 to, float seconds) {
    // 0.1 s gives 6 steps; a duration of 0 still gives one, which also keeps the division below
    // valid.
    const int steps = std::max(1, static_cast<int>(std::lround(seconds * 60.0f)));
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        frames(1);
        // Runs from 1/steps to 1, so the last move lands on `to` before the touch is lifted there.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        touchMove(from + (to - from) * t);
    }
    touchUp(to);
}

bool Stage::logged(const std::string& line) const {
    return std::find(logs_.begin(), logs_.end(), line) != logs_.end();
}

}  // namespace testing_support
