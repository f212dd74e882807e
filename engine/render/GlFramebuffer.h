#pragma once

#include <GLES2/gl2.h>

namespace engine {

/// A framebuffer object drawing into a texture (RGBA, 8 bits a channel), with a stencil
/// buffer of its own for the clips.
class GlFramebuffer {
public:
    /// Over `texture`, which is `width` × `height`; check complete() before drawing.
    GlFramebuffer(GLuint texture, int width, int height);
    ~GlFramebuffer();
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;

    [[nodiscard]] bool complete() const { return complete_; }
    [[nodiscard]] GLuint name() const { return framebuffer_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

private:
    GLuint framebuffer_ = 0;
    GLuint stencil_ = 0;
    int width_;
    int height_;
    bool complete_ = false;
};

}  // namespace engine
