#include "SdlGlContext.h"

#include <SDL2/SDL.h>

#include "SdlWindow.h"

std::unique_ptr<SdlGlContext> SdlGlContext::create(SdlWindow& window, std::string& why) {
    SDL_GLContext context = SDL_GL_CreateContext(window.handle());
    if (!context) {
        why = SDL_GetError();
        return nullptr;
    }
    // The player keeps its own 60 frames a second.
    SDL_GL_SetSwapInterval(0);
    return std::unique_ptr<SdlGlContext>(new SdlGlContext(window, context));
}

SdlGlContext::~SdlGlContext() { SDL_GL_DeleteContext(context_); }

void SdlGlContext::makeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_.handle(), context_);
}

std::optional<engine::GlContext::WindowBox> SdlGlContext::windowBox() const {
    int windowWidth = 0, windowHeight = 0, width = 0, height = 0;
    SDL_GetWindowSize(window_.handle(), &windowWidth, &windowHeight);
    SDL_GL_GetDrawableSize(window_.handle(), &width, &height);
    // The box is in window coordinates, y down; the framebuffer may have more pixels (HiDPI)
    // and counts y from the bottom.
    const double sx = windowWidth > 0 ? static_cast<double>(width) / windowWidth : 1;
    const double sy = windowHeight > 0 ? static_cast<double>(height) / windowHeight : 1;
    const SDL_Rect box = window_.box();
    const int x = static_cast<int>(box.x * sx + 0.5);
    const int top = static_cast<int>(box.y * sy + 0.5);
    const int w = static_cast<int>(box.w * sx + 0.5);
    const int h = static_cast<int>(box.h * sy + 0.5);
    return WindowBox{x, height - top - h, w, h};
}
