#include "engine/actions/EaseExponentialIn.h"

#include <cmath>

namespace engine {

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) { return createAction<EaseExponentialIn>(action); }

float EaseExponentialIn::ease(float t) const {
    // The formula alone would give 2^-10, about 0.001, at t = 0, so the start is pinned to an
    // exact 0.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return std::exp2(10 * (t - 1));
}

}  // namespace engine
