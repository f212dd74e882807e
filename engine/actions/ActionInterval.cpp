/*
 * Adds up frame deltas and turns them into a fraction of the duration, which step passes to the
 * subclass's update.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Logger.h"

namespace engine {

bool ActionInterval::initWithDuration(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        warn("action: bad duration %g s, using 0", static_cast<double>(seconds));
        seconds = 0;
    }
    duration_ = seconds;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

// For a zero duration this holds from the start, so step takes the branch that passes 1 and does
// not divide by zero.
bool ActionInterval::isDone() const { return elapsed_ >= static_cast<double>(duration_) - kEndTolerance; }

void ActionInterval::step(float dt) {
    elapsed_ += dt;
    // The last step applies exactly 1, so end values are met exactly.
    const float t = ActionInterval::isDone() ? 1.0f : std::clamp(static_cast<float>(elapsed_ / duration_), 0.0f, 1.0f);
    update(t);
}

}  // namespace engine
