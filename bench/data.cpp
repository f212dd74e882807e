#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

using engine::Value;

namespace {

// A fresh engine with the generated resources and an empty writable directory, removed afterwards.
class DataStage {
public:
    DataStage() {
        std::string pattern = (std::filesystem::temp_directory_path() / "whirligo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        engine::Director::destroyInstance();
        auto* director = engine::Director::getInstance();
        director->logger().setConsole(engine::Logger::Console::Off);
        director->clock().setFixed(1767268800.0);
        auto& files = director->getFileUtils();
        files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
        files.setWritablePath(dir_.string());
        files.addSearchPath("res/");
    }
    ~DataStage() {
        engine::Director::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    DataStage(const DataStage&) = delete;
    DataStage& operator=(const DataStage&) = delete;

    [[nodiscard]] std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

DataHandle& data() { return *DataHandle::getInstance(); }

// One key of the 50-spinner catalogue: the whole file is read, and parsed when it changed.
void BM_GetSpinnerInfoFromPlist(benchmark::State& state) {
    DataStage stage;
    data().getSpinnerInfoFromPlist("10001", "SpinnerPrefer");
    for (auto _ : state) benchmark::DoNotOptimize(data().getSpinnerInfoFromPlist("10025", "SpinnerBuff"));
}

// The same read right after another program rewrote the file: a full parse every time.
void BM_GetSpinnerInfoFromPlistChangedFile(benchmark::State& state) {
    DataStage stage;
    data().getSpinnerInfoFromPlist("10001", "SpinnerPrefer");
    auto& files = engine::Director::getInstance()->getFileUtils();
    engine::ValueMap tables[2] = {files.getValueMapFromFile(stage.file("SpinnerModel.plist")), {}};
    tables[1] = tables[0];
    tables[1]["10025"].asValueMap()["SpinnerBuff"] = Value(7);
    const std::string bytes[2] = {engine::Plist::serialize(Value(tables[0])), engine::Plist::serialize(Value(tables[1]))};
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        files.writeDataToFile(bytes[++n % 2], stage.file("SpinnerModel.plist"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(data().getSpinnerInfoFromPlist("10025", "SpinnerBuff"));
    }
}

// Read, change one field, write the whole file atomically (with its fsyncs).
void BM_SetSpinnerInfoToPlist(benchmark::State& state) {
    DataStage stage;
    bool unlocked = false;
    for (auto _ : state) data().setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", Value(unlocked = !unlocked));
}

// The Home screen's refresh over the 50 cells, once they are tied to their spinners.
void BM_RefreshBackpackInfoToPlist(benchmark::State& state) {
    DataStage stage;
    data().refreshBackpackInfoToPlist();
    for (auto _ : state) data().refreshBackpackInfoToPlist();
}

// The first refresh of a new game: every one of the 50 cells changes.
void BM_RefreshBackpackInfoToPlistNewGame(benchmark::State& state) {
    DataStage stage;
    auto& files = engine::Director::getInstance()->getFileUtils();
    for (auto _ : state) {
        state.PauseTiming();
        files.removeFile(stage.file("Backpack.plist"));
        data().getBackpackInfoFromPlist();
        state.ResumeTiming();
        data().refreshBackpackInfoToPlist();
    }
}

void BM_GetCurrentUnLockSpinnerNum(benchmark::State& state) {
    DataStage stage;
    data().getCurrentUnLockSpinnerNum();
    for (auto _ : state) benchmark::DoNotOptimize(data().getCurrentUnLockSpinnerNum());
}

// A paid turn: gold rises, so the lifetime total is written too; two committed, flushed writes.
void BM_SetAllSpinnerGold(benchmark::State& state) {
    DataStage stage;
    double gold = 0;
    for (auto _ : state) data().setAllSpinnerGold(gold += 8);
    if (data().getAllSpinnerGold() != static_cast<std::int64_t>(gold) || data().getHistoryAllGoldNum() != gold) {
        state.SkipWithError("the gold was not stored");
    }
}

void BM_GetAllSpinnerGold(benchmark::State& state) {
    DataStage stage;
    data().setAllSpinnerGold(12345);
    for (auto _ : state) benchmark::DoNotOptimize(data().getAllSpinnerGold());
}

void BM_ValueFromJsonString(benchmark::State& state) {
    DataStage stage;
    const std::string reply = R"({"RetCode":0,"Data":{"DateTime":"2026-01-01 12:00:00","Zone":8}})";
    for (auto _ : state) benchmark::DoNotOptimize(data().valueFromJsonString(reply));
}

}  // namespace

// getConvertByNum is measured with the other number helpers in bench/numbers.cpp.
BENCHMARK(BM_GetSpinnerInfoFromPlist)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetSpinnerInfoFromPlistChangedFile)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetSpinnerInfoToPlist)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RefreshBackpackInfoToPlist)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RefreshBackpackInfoToPlistNewGame)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetCurrentUnLockSpinnerNum)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetAllSpinnerGold)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetAllSpinnerGold)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ValueFromJsonString)->Repetitions(5)->ReportAggregatesOnly(true);
