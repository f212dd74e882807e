#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "data/DataHandle.h"
#include "ui/QuickC.h"

namespace {

// One amount of every length, from a single digit to the largest 64-bit value, as the gold
// counter meets them over a game.
std::vector<std::int64_t> amounts() {
    std::vector<std::int64_t> list{-12345, 0, 7};
    for (std::int64_t a = 42; a < std::numeric_limits<std::int64_t>::max() / 10; a = a * 10 + 7) list.push_back(a);
    list.push_back(std::numeric_limits<std::int64_t>::max());
    return list;
}

void BM_getConvertByNum(benchmark::State& state) {
    const std::vector<std::int64_t> list = amounts();
    DataHandle* data = DataHandle::getInstance();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->getConvertByNum(list[i]));
        if (++i == list.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_getConvertByNum);

void BM_int2strThenStr2int(benchmark::State& state) {
    const std::vector<std::int64_t> list = amounts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuickC::str2int(QuickC::int2str(list[i])));
        if (++i == list.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_int2strThenStr2int);

}  // namespace
