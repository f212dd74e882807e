#include "engine/actions/MoveTo.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

MoveTo* MoveTo::create(float duration, const Vec2& position) { return createAction<MoveTo>(duration, position); }

bool MoveTo::init(float duration, const Vec2& position) {
    end_ = position;
    return initWithDuration(duration);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? target->getPosition() : Vec2();
}

void MoveTo::update(float t) {
    // std::lerp is exact at t = 1, so the move ends on the given point.
    if (Node* node = getTarget()) node->setPosition(Vec2(std::lerp(start_.x, end_.x, t), std::lerp(start_.y, end_.y, t)));
}

}  // namespace engine
