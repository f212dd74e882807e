#pragma once

#include <EGL/egl.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/render/GlContext.h"

namespace engine {

/// A GLES 2 context without a window, on EGL's surfaceless platform (Mesa; llvmpipe where
/// there is no GPU), for headless runs, tests and benchmarks.
class EglContext : public GlContext {
public:
    /// The context, current on the calling thread; null, with `why` set, when none can be had.
    static std::unique_ptr<EglContext> create(std::string& why);
    ~EglContext() override;

    void makeCurrent() override;
    [[nodiscard]] std::optional<WindowBox> windowBox() const override { return std::nullopt; }

private:
    EglContext() = default;

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

}  // namespace engine
