/*
 * Interpolates the target's rotation linearly from the angle read at the start of the run to the
 * one given at init.
 */
#include "engine/actions/RotateTo.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

RotateTo* RotateTo::create(float duration, float degrees) { return createAction<RotateTo>(duration, degrees); }

bool RotateTo::init(float duration, float degrees) {
    end_ = degrees;
    return initWithDuration(duration);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // 0 is a mere placeholder for a null target, since update then writes nothing.
    start_ = target ? target->getRotation() : 0;
}

void RotateTo::update(float t) {
    if (Node* node = getTarget()) node->setRotation(std::lerp(start_, end_, t));
}

}  // namespace engine
