#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Scales the target from its scale at the start to a given scale.
class ScaleTo : public ActionInterval {
public:
    /// `duration` in seconds; the same end scale on both axes.
    static ScaleTo* create(float duration, float scale);
    /// `duration` in seconds; end scales per axis.
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    /// Second construction step, called by create.
    bool init(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "ScaleTo"; }

private:
    float startX_ = 1;
    float startY_ = 1;
    float endX_ = 1;
    float endY_ = 1;
};

}  // namespace engine
