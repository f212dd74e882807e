#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

/// An action spread over its duration: each step maps the elapsed time to t in [0, 1] and
/// calls update(t). A zero duration completes on the first step.
class ActionInterval : public FiniteTimeAction {
public:
    /// Ends this close to the duration count as the end, seconds: sums of frame deltas carry
    /// rounding, and 60 frames of 1/60 s must finish a one-second action on the 60th frame.
    static constexpr double kEndTolerance = 1e-5;

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override;
    /// Applies the state at fraction `t` of the duration; t is exactly 1 on the step that ends it.
    virtual void update(float t) = 0;
    /// Seconds since the start; may pass the duration by the last step's overshoot.
    [[nodiscard]] float getElapsed() const { return static_cast<float>(elapsed_); }

protected:
    /// Seconds; a negative or non-finite duration is logged and taken as 0.
    bool initWithDuration(float seconds);

private:
    // Double, so that long runs of small float deltas do not drift.
    double elapsed_ = 0;
};

}  // namespace engine
