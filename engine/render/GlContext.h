#pragma once

#include <optional>

namespace engine {

/// An OpenGL ES 2 context that GlRenderer draws with, and where its frames go: into a
/// window's framebuffer, or, without a window, into a framebuffer object of the renderer's.
class GlContext {
public:
    /// Where frames are shown in a window's framebuffer, in its pixels (origin bottom left);
    /// the rest of the framebuffer is cleared to black.
    struct WindowBox {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    virtual ~GlContext() = default;
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    /// Makes the context current on the calling thread.
    virtual void makeCurrent() = 0;
    /// The window's box; nothing for a context without a window.
    [[nodiscard]] virtual std::optional<WindowBox> windowBox() const = 0;

protected:
    GlContext() = default;
};

}  // namespace engine
