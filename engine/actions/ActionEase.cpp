/*
 * Drives an inner action on reshaped time: start and stop pass through to it, and each update
 * hands it the eased fraction.
 */
#include "engine/actions/ActionEase.h"

#include "engine/base/Logger.h"

namespace engine {

bool ActionEase::init(ActionInterval* action) {
    if (!action) {
        warn("ease: no action to run");
        return false;
    }
    inner_ = action;
    // Only the wrapper counts time: the inner action gets update calls, not steps, so its own
    // elapsed time stays at 0.
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    inner_->startWithTarget(target);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    if (getTarget()) inner_->update(ease(t));
}

}  // namespace engine
