/*
 * Interpolates both scale axes separately, from the values read at the start of the run to those
 * given at init.
 */
#include "engine/actions/ScaleTo.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

ScaleTo* ScaleTo::create(float duration, float scale) { return createAction<ScaleTo>(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return createAction<ScaleTo>(duration, scaleX, scaleY);
}

bool ScaleTo::init(float duration, float scaleX, float scaleY) {
    endX_ = scaleX;
    endY_ = scaleY;
    return initWithDuration(duration);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The old start values stay in place; update does nothing without a target.
    if (!target) return;
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

// From 1 to 3 on one axis, t = 0.5 gives 2.
void ScaleTo::update(float t) {
    if (Node* node = getTarget()) node->setScale(std::lerp(startX_, endX_, t), std::lerp(startY_, endY_, t));
}

}  // namespace engine
