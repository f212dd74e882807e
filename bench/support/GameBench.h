#pragma once

#include <string>

#include "engine/base/Geometry.h"

namespace bench_support {

/// A fresh engine the way the game's start-up leaves it, for one benchmark: its own director,
/// a 768 x 1366 design area on a frame of the given size, a temporary writable directory
/// (removed afterwards), the generated resources with the "res/" and "fonts/" search paths, a
/// fixed clock, a quiet log and not the first open.
class GameBench {
public:
    explicit GameBench(engine::Size frame = engine::Size(768, 1366));
    ~GameBench();
    GameBench(const GameBench&) = delete;
    GameBench& operator=(const GameBench&) = delete;

    [[nodiscard]] const std::string& dir() const { return dir_; }

    /// A fast swipe below the centre of Home: the main spinner turns for several seconds.
    static void swipeMainSpinner();
    /// The process's CPU time so far, over all its threads, in seconds.
    static double processSeconds();

private:
    std::string dir_;
};

}  // namespace bench_support
