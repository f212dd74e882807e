#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {

/// The points of a cubic Bézier curve after its start, in the parent's space.
struct BezierConfig {
    /// Pulls the curve out of the start.
    Vec2 controlPoint1;
    /// Pulls the curve into the end.
    Vec2 controlPoint2;
    /// Where the curve ends.
    Vec2 endPosition;
};

/// Moves the target along a cubic Bézier curve from its position at the start.
class BezierTo : public ActionInterval {
public:
    /// `duration` in seconds.
    static BezierTo* create(float duration, const BezierConfig& config);
    /// Second construction step, called by create.
    bool init(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "BezierTo"; }

private:
    Vec2 start_;
    BezierConfig config_;
};

}  // namespace engine
