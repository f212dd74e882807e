#pragma once

#include "engine/actions/FadeTo.h"

namespace engine {

/// Fades the target to fully transparent, from its opacity at the start.
class FadeOut : public FadeTo {
public:
    /// `duration` in seconds.
    static FadeOut* create(float duration);
    [[nodiscard]] const char* getKind() const override { return "FadeOut"; }
};

}  // namespace engine
