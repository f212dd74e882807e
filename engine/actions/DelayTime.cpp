/*
 * Creates the waiting action; its timing comes entirely from ActionInterval.
 */
#include "engine/actions/DelayTime.h"

namespace engine {

DelayTime* DelayTime::create(float duration) { return createAction<DelayTime>(duration); }

}  // namespace engine
