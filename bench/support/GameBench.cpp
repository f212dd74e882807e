/*
 * Sets up and takes down the engine state one benchmark runs on. The constructor replaces the
 * director and points it at a new temporary directory, and the destructor discards both.
 */
#include "support/GameBench.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/platform/FileUtils.h"

namespace bench_support {

GameBench::GameBench(engine::Size frame) {
    std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-bench-XXXXXX").string();
    // mkdtemp fills in the X characters within this buffer, so afterwards the pattern is the real
    // path.
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    // Settings left by an earlier benchmark go with the old director.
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
    engine::Director::destroyInstance();
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace bench_support
