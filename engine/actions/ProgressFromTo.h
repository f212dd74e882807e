#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

class ProgressTimer;

/// Moves a progress timer's percentage from one value to another. Targets that are not
/// progress timers are left alone.
class ProgressFromTo : public ActionInterval {
public:
    /// `seconds` long; percentages 0–100.
    static ProgressFromTo* create(float seconds, float fromPercent, float toPercent);
    /// Second construction step, called by create.
    bool init(float seconds, float fromPercent, float toPercent);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] const char* getKind() const override { return "ProgressFromTo"; }
    [[nodiscard]] float getFromPercentage() const { return from_; }
    [[nodiscard]] float getToPercentage() const { return to_; }

private:
    ProgressTimer* timer_ = nullptr;
    float from_ = 0;
    float to_ = 0;
};

}  // namespace engine
