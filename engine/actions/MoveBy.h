#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {

/// Moves the target by an offset over a duration. Each step adds its own share to the current
/// position, so it combines with other moves running on the node.
class MoveBy : public ActionInterval {
public:
    /// `duration` in seconds, `delta` in the parent's units.
    static MoveBy* create(float duration, const Vec2& delta);
    /// Second construction step, called by create.
    bool init(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "MoveBy"; }

private:
    Vec2 delta_;
    Vec2 applied_;
};

}  // namespace engine
