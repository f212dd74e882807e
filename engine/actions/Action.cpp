/*
 * Tells whether a run noted earlier is still the current one on a running target.
 */
#include "engine/actions/Action.h"

#include "engine/scene/Node.h"

namespace engine {

bool Action::stillActive(unsigned run) const { return run == runs_ && target_ && target_->isRunning(); }

}  // namespace engine
