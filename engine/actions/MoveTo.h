#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {

/// Moves the target in a straight line from its position at the start to a given position.
class MoveTo : public ActionInterval {
public:
    /// `duration` in seconds (0: at once, on the first step), `position` in the parent's space.
    static MoveTo* create(float duration, const Vec2& position);
    /// Second construction step, called by create.
    bool init(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "MoveTo"; }

private:
    Vec2 start_;
    Vec2 end_;
};

}  // namespace engine
