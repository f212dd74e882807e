#pragma once

#include <SDL2/SDL_video.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/render/GlContext.h"

class SdlWindow;

/// The OpenGL ES 2 context of an SdlWindow made for it: the renderer draws frames straight
/// into the window's framebuffer, in the box the window shows frames in.
class SdlGlContext : public engine::GlContext {
public:
    /// Current on the calling thread; null, with `why` set, when the window's display offers
    /// no OpenGL ES 2. The window must outlive the context.
    static std::unique_ptr<SdlGlContext> create(SdlWindow& window, std::string& why);
    ~SdlGlContext() override;

    void makeCurrent() override;
    [[nodiscard]] std::optional<WindowBox> windowBox() const override;

private:
    SdlGlContext(SdlWindow& window, SDL_GLContext context) : window_(window), context_(context) {}

    SdlWindow& window_;
    SDL_GLContext context_;
};
