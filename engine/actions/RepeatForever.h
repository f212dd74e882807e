#pragma once

#include "engine/actions/Action.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"

namespace engine {

/// Runs an action again and again until stopped, restarting it for each round; the time left
/// over when a round ends goes into the next, so rounds do not drift against the frames. The
/// action is retained.
class RepeatForever : public Action {
public:
    /// Null, with a log line, for a null action.
    static RepeatForever* create(ActionInterval* action);
    /// Second construction step, called by create.
    bool init(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return false; }
    [[nodiscard]] const char* getKind() const override { return "RepeatForever"; }
    /// The repeated action.
    [[nodiscard]] ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    RefPtr<ActionInterval> inner_;
};

}  // namespace engine
