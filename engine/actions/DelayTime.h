#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Does nothing for a while; the gap between the steps of a sequence.
class DelayTime : public ActionInterval {
public:
    /// `duration` in seconds.
    static DelayTime* create(float duration);
    /// Second construction step, called by create.
    bool init(float duration) { return initWithDuration(duration); }
    void update(float) override {}
    [[nodiscard]] const char* getKind() const override { return "DelayTime"; }
};

}  // namespace engine
