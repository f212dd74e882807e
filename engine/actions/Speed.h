#pragma once

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an action faster or slower: each frame steps it by the frame's delta times the factor.
/// The factor may change at any time and takes effect from the next frame; 0 holds the action
/// where it is. Done when the inner action is done. Any action fits, a RepeatForever too. The
/// action is retained.
class Speed : public Action {
public:
    /// `factor` 1 is normal speed. Null, with a log line, for a null action.
    static Speed* create(Action* action, float factor);
    /// Second construction step, called by create.
    bool init(Action* action, float factor);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return inner_->isDone(); }
    [[nodiscard]] const char* getKind() const override { return "Speed"; }

    /// The factor, 0 or more.
    [[nodiscard]] float getSpeed() const { return factor_; }
    /// A negative or non-finite factor is logged and taken as 0.
    void setSpeed(float factor);
    /// The action run at the factor.
    [[nodiscard]] Action* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<Action> inner_;
    float factor_ = 1;
};

}  // namespace engine
