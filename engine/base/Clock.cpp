#include "engine/base/Clock.h"

#include <chrono>

namespace engine {

double Clock::now() const {
    if (fixed_) return time_;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Clock::setFixed(double epochSeconds) {
    fixed_ = true;
    time_ = epochSeconds;
}

void Clock::advance(double seconds) {
    if (fixed_) time_ += seconds;
}

}  // namespace engine
