/*
 * Builds and tears down the engine around one benchmark, and offers a scripted swipe and a
 * CPU-time reading. The director is a process-wide singleton, so only one GameBench can be live at
 * a time: constructing a second destroys the director the first set up. Scenes are run on that
 * director after construction.
 */
#include "support/GameBench.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"

namespace bench_support {

GameBench::GameBench(engine::Size frame) {
    std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-bench-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so pattern holds the real directory name only after
    // this call.
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    engine::Director::destroyInstance();
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(engine::Logger::Console::Off);
    director->clock().setFixed(1767268800.0);
    auto view = std::make_unique<engine::View>("Whirligo", frame);
    view->setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    director->setView(std::move(view));
    auto& files = director->getFileUtils();
    files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
    files.setWritablePath(dir_);
    files.addSearchPath("res/");
    files.addSearchPath("fonts/");
    Public_universal::getInstance()->setFirstOpen(false);
}

GameBench::~GameBench() {
    // The director goes before its writable directory is deleted; the error_code overload keeps a
    // failed removal from throwing out of the destructor.
    engine::Director::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void GameBench::swipeMainSpinner() {
    auto& events = engine::Director::getInstance()->getEventDispatcher();
    events.touchBegan(0, engine::Vec2(700, 500));
    // One frame passes before each move, taking x from 700 through 500 and 300 to 100, where the
    // touch ends.
    for (int i = 1; i <= 3; ++i) {
        engine::Director::getInstance()->mainLoop(1.0f / 60.0f);
        events.touchMoved(0, engine::Vec2(700 - 200.0f * static_cast<float>(i), 500));
    }
    events.touchEnded(0, engine::Vec2(100, 500));
}

double GameBench::processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace bench_support
