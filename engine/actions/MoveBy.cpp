/*
 * Moves a node in increments, tracking how much of the offset has been applied so far.
 */
#include "engine/actions/MoveBy.h"

#include "engine/scene/Node.h"

namespace engine {

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return createAction<MoveBy>(duration, delta); }

bool MoveBy::init(float duration, const Vec2& delta) {
    delta_ = delta;
    return initWithDuration(duration);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    applied_ = Vec2();
}

void MoveBy::update(float t) {
    Node* node = getTarget();
    if (!node) return;
    const Vec2 total = delta_ * t;
    // For an offset of 10, t = 0.25 adds 2.5 and t = 0.5 then adds only the missing 2.5.
    node->setPosition(node->getPosition() + (total - applied_));
    applied_ = total;
}

}  // namespace engine
