/*
 * Plays one inner action for a set number of rounds on a single clock. Each update turns progress
 * into seconds and feeds the inner action what the current round has not yet had, looping while
 * rounds finish within the frame.
 */
#include "engine/actions/Repeat.h"

#include <algorithm>
#include <limits>

#include "engine/base/Logger.h"

namespace engine {

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) { return createAction<Repeat>(action, times); }

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) {
        warn("Repeat: no action to repeat");
        return false;
    }
    inner_ = action;
    times_ = times;
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    round_ = 0;
    innerStarted_ = false;
    innerFed_ = 0;
}

void Repeat::stop() {
    if (innerStarted_) {
        innerStarted_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

// Time alone is not enough: update can leave the loop early with rounds still to run.
bool Repeat::isDone() const { return ActionInterval::isDone() && round_ >= times_; }

void Repeat::update(float t) {
    if (!getTarget()) return;
    // At t = 1 every round left runs to its end (see Sequence::update).
    const float now = t >= 1 ? std::numeric_limits<float>::max() : t * getDuration();
    const float length = inner_->getDuration();
    while (round_ < times_) {
        const unsigned run = runId();
        if (!innerStarted_) {
            inner_->startWithTarget(getTarget());
            innerStarted_ = true;
            innerFed_ = 0;
        }
        // Round starts come from the round count, not from a running sum, so they do not drift.
        const float delta = std::max(now - length * static_cast<float>(round_) - innerFed_, 0.0f);
        // With a 0.5 s action and now = 0.7, round 0 is fed 0.7 and ends; round 1 then gets 0.7 -
        // 0.5 = 0.2.
        innerFed_ += delta;
        inner_->step(delta);
        // The step may have stopped or restarted this action; the round state then no longer
        // belongs to this run.
        if (runId() != run) return;
        if (!inner_->isDone()) return;
        innerStarted_ = false;
        ++round_;
        inner_->stop();
        if (!stillActive(run)) return;
    }
}

}  // namespace engine
