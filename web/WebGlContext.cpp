/*
 * Creates a WebGL 1 context on a canvas, makes it current and owns its handle until destruction.
 * The constructor is reached only through create, once a context exists, so the other methods need
 * not check the handle.
 */
#include "WebGlContext.h"

std::unique_ptr<WebGlContext> WebGlContext::create(const char* canvas, std::string& why) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    // Without an alpha channel the page behind cannot show through where a frame leaves alpha
    // below 1.
    attrs.alpha = false;
    attrs.depth = false;
    attrs.stencil = true;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(canvas, &attrs);
    // Valid handles are positive; zero or a negative number is an error code, which goes into the
    // message.
    if (context <= 0) {
        why = "no WebGL 1 context on " + std::string(canvas) + " (error " + std::to_string(context) + ")";
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    return std::unique_ptr<WebGlContext>(new WebGlContext(canvas, context));
}

WebGlContext::~WebGlContext() { emscripten_webgl_destroy_context(context_); }

void WebGlContext::makeCurrent() {
    if (emscripten_webgl_get_current_context() != context_) emscripten_webgl_make_context_current(context_);
}

std::optional<engine::GlContext::WindowBox> WebGlContext::windowBox() const {
    // The page letterboxes the canvas itself, so the frame fills the whole drawing buffer.
    int width = 0, height = 0;
    emscripten_webgl_get_drawing_buffer_size(context_, &width, &height);
    return WindowBox{0, 0, width, height};
}
