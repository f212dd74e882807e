#pragma once

#include "engine/actions/FiniteTimeAction.h"

namespace engine {

/// An action that completes in a single step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return done_; }
    /// Does the action's one thing.
    virtual void execute() = 0;

private:
    bool done_ = false;
};

}  // namespace engine
