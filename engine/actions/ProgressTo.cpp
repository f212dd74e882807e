/*
 * Like a from-to progress action, but with the starting percentage read from the timer when the
 * run begins.
 */
#include "engine/actions/ProgressTo.h"

#include "engine/scene/ProgressTimer.h"

namespace engine {

ProgressTo* ProgressTo::create(float seconds, float percent) { return createAction<ProgressTo>(seconds, percent); }

bool ProgressTo::init(float seconds, float percent) {
    to_ = percent;
    return initWithDuration(seconds);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
    // Read here and not in init, so a later run begins from wherever the timer then stands.
    if (timer_) from_ = timer_->getPercentage();
}

void ProgressTo::update(float t) {
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

void ProgressTo::stop() {
    timer_ = nullptr;
    ActionInterval::stop();
}

}  // namespace engine
