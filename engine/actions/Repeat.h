#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/actions/FiniteTimeAction.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an action a number of times, restarting it for each round; the time left over when a
/// round ends goes into the next one. The action is retained.
class Repeat : public ActionInterval {
public:
    /// `times` rounds (0: done at once, the action never runs). Null, with a log line, for a null action.
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    /// Second construction step, called by create.
    bool init(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    /// Done once its time is up and every round ran; a target taken off the stage midway holds the rest.
    [[nodiscard]] bool isDone() const override;
    [[nodiscard]] const char* getKind() const override { return "Repeat"; }
    /// The repeated action.
    [[nodiscard]] FiniteTimeAction* getInnerAction() const { return inner_.get(); }
    /// Rounds finished so far in this run.
    [[nodiscard]] unsigned getRoundsDone() const { return round_; }

private:
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned round_ = 0;
    bool innerStarted_ = false;
    // Time given to the current round so far.
    float innerFed_ = 0;
};

}  // namespace engine
