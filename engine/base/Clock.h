#pragma once

#include <cstdint>

namespace engine {

/// The engine's one wall clock. Either the system's, or a fixed start that moves only when
/// advanced (the director advances it by each frame's delta, so scripted runs repeat exactly).
class Clock {
public:
    /// Seconds since the Unix epoch, with fractions.
    [[nodiscard]] double now() const;
    /// Whole seconds since the Unix epoch.
    [[nodiscard]] std::int64_t seconds() const { return static_cast<std::int64_t>(now()); }

    /// Fixes the clock at `epochSeconds`; from then on only `advance` moves it.
    void setFixed(double epochSeconds);
    /// Back to the system clock.
    void useSystem() { fixed_ = false; }
    [[nodiscard]] bool isFixed() const { return fixed_; }
    /// Moves a fixed clock forward; no effect on the system clock.
    void advance(double seconds);

private:
    bool fixed_ = false;
    // Kept apart so that small steps are not rounded away against an epoch-sized value.
    double start_ = 0;
    double elapsed_ = 0;
};

}  // namespace engine
