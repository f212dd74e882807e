/*
 * Measures the engine's storage layer: property lists in memory and on disk, and key-value
 * preferences. The in-memory cases work on a generated table alone, while the others first create
 * a Sandbox, which restarts the engine and points its writable path at a new temporary directory.
 * Data is prepared before each timed loop, so the loop holds just the operation under test. The
 * Director is shared by the whole process, so references taken from it must be fetched after the
 * Sandbox is built and not used once it is gone.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefault.h"

using engine::Value;
using engine::ValueMap;

namespace {

// A fresh writable directory for one benchmark run, removed afterwards.
class Sandbox {
public:
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern holds the real directory
        // name only after this call.
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        // Dropping the old instance first keeps state from an earlier benchmark out of this one.
        engine::Director::destroyInstance();
        engine::Director::getInstance()->getFileUtils().setWritablePath(dir_.string());
    }
    ~Sandbox() {
        // The engine is shut down before its writable directory is deleted.
        engine::Director::destroyInstance();
        // With an error code, a failed removal is reported there instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would delete the same directory a second time, and while the other object still used
    // it.
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    [[nodiscard]] std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

// Shaped like the game's tables: 50 records of 10 fields each, keyed by id.
ValueMap table() {
    ValueMap rows;
    for (int i = 1; i <= 50; ++i) {
        ValueMap row;
        row["id"] = Value(i);
        // Integer division: rows 1 to 4 get 0, row 5 gets 1 and row 50 gets 10.
        row["series"] = Value(i / 5);
        row["name"] = Value("旋转陀螺 " + std::to_string(i));
        row["price"] = Value(static_cast<std::int64_t>(i) * 1000003);
        row["speed"] = Value(1.0 + i * 0.37);
        row["income"] = Value(i * 12.5);
        row["owned"] = Value(i % 3 == 0);
        row["picture"] = Value("spinner/spinner_" + std::to_string(i) + ".png");
        row["level"] = Value(i % 7);
        row["locked"] = Value(i > 25);
        rows[std::to_string(i)] = Value(std::move(row));
    }
    return rows;
}

void BM_PlistParse(benchmark::State& state) {
    const std::string xml = engine::Plist::serialize(Value(table()));
    for (auto _ : state) {
        // Declared inside the loop so that each parse starts with an empty value; building and
        // destroying it is therefore timed too.
        Value out;
        benchmark::DoNotOptimize(engine::Plist::parse(xml, out));
    }
    // Lets the library report throughput: the XML size times the number of parses.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}

void BM_PlistSerialize(benchmark::State& state) {
    const Value root(table());
    for (auto _ : state) benchmark::DoNotOptimize(engine::Plist::serialize(root));
}

void BM_PlistReadFile(benchmark::State& state) {
    Sandbox sandbox;
    auto& files = engine::Director::getInstance()->getFileUtils();
    const std::string path = sandbox.file("table.plist");
    // Written once before timing, so the loop reads a file that does not change.
    files.writeValueMapToFile(table(), path);
    for (auto _ : state) benchmark::DoNotOptimize(files.getValueMapFromFile(path));
}

// Includes the two fsyncs (file and folder) that make the write survive a power cut.
void BM_PlistWriteFile(benchmark::State& state) {
    Sandbox sandbox;
    auto& files = engine::Director::getInstance()->getFileUtils();
    const std::string path = sandbox.file("table.plist");
    const ValueMap rows = table();
    for (auto _ : state) benchmark::DoNotOptimize(files.writeValueMapToFile(rows, path));
}

// One committed, synced transaction per call.
void BM_PreferencesSet(benchmark::State& state) {
    Sandbox sandbox;
    auto& prefs = engine::Director::getInstance()->getUserDefault();
    int gold = 0;
    // The number rises on each call, so no call stores the value already there.
    for (auto _ : state) benchmark::DoNotOptimize(prefs.setIntegerForKey("gold", ++gold));
}

void BM_PreferencesGet(benchmark::State& state) {
    Sandbox sandbox;
    auto& prefs = engine::Director::getInstance()->getUserDefault();
    // Fills the store with 100 keys, so the timed lookup of key42 finds an existing entry among
    // others.
    for (int i = 0; i < 100; ++i) prefs.setIntegerForKey("key" + std::to_string(i), i);
    for (auto _ : state) benchmark::DoNotOptimize(prefs.getIntegerForKey("key42"));
}

}  // namespace

BENCHMARK(BM_PlistParse)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlistSerialize)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlistReadFile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PlistWriteFile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreferencesSet)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PreferencesGet)->Repetitions(5)->ReportAggregatesOnly(true);
