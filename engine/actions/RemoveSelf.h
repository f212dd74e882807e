#pragma once

#include "engine/actions/ActionInstant.h"

namespace engine {

/// Removes the target from its parent on its first step.
class RemoveSelf : public ActionInstant {
public:
    /// `cleanup` also stops the target's actions and schedules (this action's holder with them).
    static RemoveSelf* create(bool cleanup = true);
    /// Second construction step, called by create.
    bool init(bool cleanup);
    void execute() override;
    [[nodiscard]] const char* getKind() const override { return "RemoveSelf"; }

private:
    bool cleanup_ = true;
};

}  // namespace engine
