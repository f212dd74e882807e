/*
 * Blends opacity in floats between the value read at the start and the given end, rounding only
 * when it is applied.
 */
#include "engine/actions/FadeTo.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) { return createAction<FadeTo>(duration, opacity); }

bool FadeTo::init(float duration, std::uint8_t opacity) {
    end_ = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target ? target->getOpacity() : 255;
}

void FadeTo::update(float t) {
    Node* node = getTarget();
    if (!node) return;
    // Fading from 255 to 0, t = 0.5 gives 127.5, which rounds to 128.
    const long value = std::clamp(std::lround(std::lerp(start_, end_, t)), 0L, 255L);
    node->setOpacity(static_cast<std::uint8_t>(value));
}

}  // namespace engine
