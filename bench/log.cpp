#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"

namespace {

// A line as the Home screen writes fifty of at start, into a log file that rotates as it fills.
void BM_LogLineToFile(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    engine::Director::destroyInstance();
    engine::Logger& logger = engine::Director::getInstance()->logger();
    logger.setConsole(engine::Logger::Console::Off);
    logger.openFile(pattern + "/whirligo.log");
    const std::string path = pattern + "/Backpack.plist";
    for (auto _ : state) {
        engine::log("setBackpack-path:%s", path.c_str());
        logger.flushIfDue();
    }
    engine::Director::destroyInstance();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}
BENCHMARK(BM_LogLineToFile);

}  // namespace
