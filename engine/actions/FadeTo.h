#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Fades the target from its opacity at the start to a given opacity.
class FadeTo : public ActionInterval {
public:
    /// `duration` in seconds, `opacity` 0 (clear) to 255 (opaque).
    static FadeTo* create(float duration, std::uint8_t opacity);
    /// Second construction step, called by create.
    bool init(float duration, std::uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    [[nodiscard]] const char* getKind() const override { return "FadeTo"; }

private:
    float start_ = 255;
    float end_ = 255;
};

}  // namespace engine
