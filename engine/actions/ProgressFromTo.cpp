/*
 * Drives a ProgressTimer linearly between two fixed percentages: the cast target is cached when a
 * run starts, written on each update and forgotten on stop.
 */
#include "engine/actions/ProgressFromTo.h"

#include "engine/scene/ProgressTimer.h"

namespace engine {

ProgressFromTo* ProgressFromTo::create(float seconds, float fromPercent, float toPercent) {
    return createAction<ProgressFromTo>(seconds, fromPercent, toPercent);
}

bool ProgressFromTo::init(float seconds, float fromPercent, float toPercent) {
    from_ = fromPercent;
    to_ = toPercent;
    return initWithDuration(seconds);
}

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
}

void ProgressFromTo::update(float t) {
    // From 20 to 80, t = 0.25 gives 20 + 60 * 0.25 = 35.
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

void ProgressFromTo::stop() {
    timer_ = nullptr;
    ActionInterval::stop();
}

}  // namespace engine
