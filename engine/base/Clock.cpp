/*
 * Reports either system time or a fixed start plus the time advanced since; setFixed discards time
 * advanced before it.
 */
#include "engine/base/Clock.h"

#include <chrono>

namespace engine {

double Clock::now() const {
    if (fixed_) return start_ + elapsed_;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Clock::setFixed(double epochSeconds) {
    fixed_ = true;
    start_ = epochSeconds;
    elapsed_ = 0;
}

void Clock::advance(double seconds) {
    if (fixed_) elapsed_ += seconds;
}

}  // namespace engine
