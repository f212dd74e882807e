#include "engine/actions/BezierTo.h"

#include "engine/scene/Node.h"

namespace engine {

namespace {

// Bernstein form: at t = 1 every weight but the last is exactly 0, so the curve ends exactly
// on the end point.
float cubic(float p0, float p1, float p2, float p3, float t) {
    const float u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

}  // namespace

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    return createAction<BezierTo>(duration, config);
}

bool BezierTo::init(float duration, const BezierConfig& config) {
    config_ = config;
    return initWithDuration(duration);
}

void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? target->getPosition() : Vec2();
}

void BezierTo::update(float t) {
    Node* node = getTarget();
    if (!node) return;
    const BezierConfig& c = config_;
    node->setPosition(Vec2(cubic(start_.x, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t),
                           cubic(start_.y, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t)));
}

}  // namespace engine
