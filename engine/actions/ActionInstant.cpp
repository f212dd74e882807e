/*
 * Completes an action in one step; restarting re-arms it.
 */
#include "engine/actions/ActionInstant.h"

namespace engine {

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    // Set first, because execute() may release this action.
    done_ = true;
    execute();
}

}  // namespace engine
