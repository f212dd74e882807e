#pragma once

#include <functional>

#include "engine/actions/ActionInstant.h"

namespace engine {

/// Calls a function once, on its first step. The function may remove the target, stop this
/// action or the one that holds it.
class CallFunc : public ActionInstant {
public:
    /// An empty function makes an action that only takes its step.
    static CallFunc* create(std::function<void()> function);
    /// Second construction step, called by create.
    bool init(std::function<void()> function);
    void execute() override;
    [[nodiscard]] const char* getKind() const override { return "CallFunc"; }

private:
    std::function<void()> function_;
};

}  // namespace engine
