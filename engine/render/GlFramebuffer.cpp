/*
 * Attaches the caller's texture and a new 8-bit stencil renderbuffer to a framebuffer object,
 * notes whether GL finds the result complete, and leaves that framebuffer bound.
 */
#include "engine/render/GlFramebuffer.h"

namespace engine {

GlFramebuffer::GlFramebuffer(GLuint texture, int width, int height) : width_(width), height_(height) {
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &stencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, stencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

GlFramebuffer::~GlFramebuffer() {
    // The colour texture is not deleted here; it stays with whoever passed it in.
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &stencil_);
}

}  // namespace engine
