#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an action over its own duration with time reshaped by an easing curve: the inner
/// action sees ease(t) instead of t. The action is retained.
class ActionEase : public ActionInterval {
public:
    /// Second construction step, called by the subclasses' create. False, with a log line, for
    /// a null action.
    bool init(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    /// The action run on eased time.
    [[nodiscard]] ActionInterval* getInnerAction() const { return inner_.get(); }
    /// The curve: a pure function of t in [0, 1] with ease(0) = 0 and ease(1) = 1 exactly.
    [[nodiscard]] virtual float ease(float t) const = 0;

private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace engine
