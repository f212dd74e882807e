#pragma once

#include <cstdint>
#include <random>

namespace engine {

/// The engine's one random source; seed it to make draws repeat.
class Random {
public:
    Random();
    void seed(std::uint64_t seed) { engine_.seed(seed); }
    /// Uniform in [0, 1).
    [[nodiscard]] double nextDouble();
    /// Uniform in [low, high]; low when high < low.
    [[nodiscard]] int nextInt(int low, int high);

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
