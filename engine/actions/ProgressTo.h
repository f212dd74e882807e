#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class ProgressTimer;

/// Moves a progress timer's percentage from its value at the start to a target. Targets that
/// are not progress timers are left alone.
class ProgressTo : public ActionInterval {
public:
    /// `seconds` long; `percent` 0–100.
    static ProgressTo* create(float seconds, float percent);
    /// Second construction step, called by create.
    bool init(float seconds, float percent);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] const char* getKind() const override { return "ProgressTo"; }
    [[nodiscard]] float getToPercentage() const { return to_; }

private:
    ProgressTimer* timer_ = nullptr;
    float from_ = 0;
    float to_ = 0;
};

}  // namespace engine
