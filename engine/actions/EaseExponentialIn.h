#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionEase.h"

namespace engine {

/// Starts slowly and speeds up exponentially: ease(t) = 2^(10 (t - 1)), with 0 at t = 0.
class EaseExponentialIn : public ActionEase {
public:
    /// Null, with a log line, for a null action.
    static EaseExponentialIn* create(ActionInterval* action);
    [[nodiscard]] float ease(float t) const override;
    [[nodiscard]] const char* getKind() const override { return "EaseExponentialIn"; }
};

}  // namespace engine
