#include "engine/actions/RotateBy.h"

#include "engine/scene/Node.h"

namespace engine {

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    return createAction<RotateBy>(duration, deltaDegrees);
}

bool RotateBy::init(float duration, float deltaDegrees) {
    delta_ = deltaDegrees;
    return initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    applied_ = 0;
}

void RotateBy::update(float t) {
    Node* node = getTarget();
    if (!node) return;
    // The share is taken from the total applied so far rather than from the previous t, so the
    // shares of one run sum to the delta without compounding rounding.
    const float total = delta_ * t;
    node->setRotation(node->getRotation() + (total - applied_));
    applied_ = total;
}

}  // namespace engine
