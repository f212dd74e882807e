#include "engine/actions/Sequence.h"

#include <algorithm>
#include <limits>

#include "engine/base/Logger.h"

namespace engine {

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) { return createAction<Sequence>(actions); }

bool Sequence::init(const std::vector<FiniteTimeAction*>& actions) {
    if (actions.empty() || std::find(actions.begin(), actions.end(), nullptr) != actions.end()) {
        warn("Sequence: needs one or more actions and no null among them");
        return false;
    }
    float duration = 0;
    for (FiniteTimeAction* a : actions) {
        actions_.emplace_back(a);
        duration += a->getDuration();
    }
    return initWithDuration(duration);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Each action starts when it is reached, so it sees the target as the ones before left it.
    current_ = 0;
    currentStarted_ = false;
    currentStart_ = 0;
    currentFed_ = 0;
}

void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size()) {
        currentStarted_ = false;
        actions_[current_]->stop();
    }
    ActionInterval::stop();
}

bool Sequence::isDone() const { return ActionInterval::isDone() && current_ >= actions_.size(); }

void Sequence::update(float t) {
    if (!getTarget()) return;
    // At t = 1 whatever is left runs to its end, even if the float sum of the durations came
    // out a hair above the time seen.
    const float now = t >= 1 ? std::numeric_limits<float>::max() : t * getDuration();
    while (current_ < actions_.size()) {
        FiniteTimeAction* action = actions_[current_].get();
        const unsigned run = runId();
        if (!currentStarted_) {
            action->startWithTarget(getTarget());
            currentStarted_ = true;
            currentFed_ = 0;
        }
        const float delta = std::max(now - currentStart_ - currentFed_, 0.0f);
        currentFed_ += delta;
        action->step(delta);
        // A call-back may have stopped this sequence (removing the node with cleanup does).
        if (runId() != run) return;
        if (!action->isDone()) return;
        currentStarted_ = false;
        currentStart_ += action->getDuration();
        ++current_;
        action->stop();
        // A node taken off the stage holds the rest until it comes back.
        if (!stillActive(run)) return;
    }
}

}  // namespace engine
