#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Turns the target by an angle over a duration. Each step adds its own share to the current
/// rotation, so rotations running at once on one node add up.
class RotateBy : public ActionInterval {
public:
    /// `duration` in seconds, `deltaDegrees` clockwise (negative turns the other way).
    static RotateBy* create(float duration, float deltaDegrees);
    /// Second construction step, called by create.
    bool init(float duration, float deltaDegrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "RotateBy"; }
    /// Degrees, clockwise.
    [[nodiscard]] float getDelta() const { return delta_; }

private:
    float delta_ = 0;
    float applied_ = 0;
};

}  // namespace engine
