#pragma once

#include "engine/actions/FadeTo.h"

namespace engine {

/// Fades the target to fully opaque, from its opacity at the start (set it to 0 first for a
/// fade from nothing).
class FadeIn : public FadeTo {
public:
    /// `duration` in seconds.
    static FadeIn* create(float duration);
    [[nodiscard]] const char* getKind() const override { return "FadeIn"; }
};

}  // namespace engine
