/*
 * Wraps an action and forwards start, stop and step to it, scaling only the time step. The wrapper
 * keeps no clock of its own, so a new factor never shifts time already played.
 */
#include "engine/actions/Speed.h"

#include <cmath>

#include "engine/base/Logger.h"

namespace engine {

Speed* Speed::create(Action* action, float factor) { return createAction<Speed>(action, factor); }

bool Speed::init(Action* action, float factor) {
    if (!action) {
        warn("Speed: no action to run");
        return false;
    }
    inner_ = action;
    // Goes through the setter so that the initial factor gets the same check as later ones.
    setSpeed(factor);
    return true;
}

void Speed::setSpeed(float factor) {
    // Running time backwards would unwind incremental actions; nothing needs that.
    if (!std::isfinite(factor) || factor < 0) {
        warn("Speed: bad factor %g, using 0", static_cast<double>(factor));
        factor = 0;
    }
    factor_ = factor;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void Speed::stop() {
    inner_->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // Factor 2 turns a 0.02 s frame into a 0.04 s step.
    if (getTarget()) inner_->step(dt * factor_);
}

}  // namespace engine
