#pragma once

#include <emscripten/html5_webgl.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/render/GlContext.h"

/// The WebGL 1 context (OpenGL ES 2) of the page's canvas: the renderer draws frames straight
/// into the canvas's drawing buffer, which has the frame's size.
class WebGlContext : public engine::GlContext {
public:
    /// Current on the calling thread; null, with `why` set, when the browser gives no WebGL 1
    /// context on `canvas` (a CSS selector).
    static std::unique_ptr<WebGlContext> create(const char* canvas, std::string& why);
    ~WebGlContext() override;

    void makeCurrent() override;
    [[nodiscard]] std::optional<WindowBox> windowBox() const override;

private:
    WebGlContext(std::string canvas, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context)
        : canvas_(std::move(canvas)), context_(context) {}

    std::string canvas_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
};
