#pragma once

#include "engine/actions/Action.h"

namespace engine {

/// An action with a length in seconds.
class FiniteTimeAction : public Action {
public:
    /// Seconds.
    [[nodiscard]] float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }

protected:
    float duration_ = 0;
};

}  // namespace engine
