#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Turns the target from its rotation at the start to a given rotation, straight (no wrapping:
/// from 350 to 10 degrees it turns back 340 degrees).
class RotateTo : public ActionInterval {
public:
    /// `duration` in seconds, `degrees` clockwise.
    static RotateTo* create(float duration, float degrees);
    /// Second construction step, called by create.
    bool init(float duration, float degrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "RotateTo"; }

private:
    float start_ = 0;
    float end_ = 0;
};

}  // namespace engine
