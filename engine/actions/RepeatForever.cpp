#include "engine/actions/RepeatForever.h"

#include "engine/base/Logger.h"

namespace engine {

namespace {
// A frame longer than this many rounds drops the rest of its time, so that a tiny round
// cannot stall the frame.
constexpr int kMaxRoundsPerStep = 1000;
}  // namespace

RepeatForever* RepeatForever::create(ActionInterval* action) { return createAction<RepeatForever>(action); }

bool RepeatForever::init(ActionInterval* action) {
    if (!action) {
        warn("RepeatForever: no action to repeat");
        return false;
    }
    inner_ = action;
    return true;
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    if (!getTarget()) return;
    const unsigned run = runId();
    inner_->step(dt);
    for (int rounds = 1; runId() == run && inner_->isDone(); ++rounds) {
        // Within the end tolerance the overshoot may be a hair below zero; it is carried too.
        const float leftover = inner_->getElapsed() - inner_->getDuration();
        inner_->stop();
        if (runId() != run) return;
        inner_->startWithTarget(getTarget());
        // A round without duration runs once a frame; otherwise the frame would never end.
        if (inner_->getDuration() <= 0 || rounds >= kMaxRoundsPerStep || !stillActive(run)) return;
        inner_->step(leftover);
    }
}

}  // namespace engine
