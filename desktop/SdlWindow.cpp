/*
 * Shows the game's frames in an SDL window and turns mouse and keys into touches and requests. The
 * frame keeps its proportions in a centred box, worked out anew at each size change; drawing and
 * mouse positions both rely on that box. CPU frames arrive through present(), which copies just
 * the changed parts where it can, while a window made for OpenGL is shown by swap(). A repaint
 * flag, raised when the window's contents can no longer be relied on, forces the next frame to be
 * shown whole.
 */
#include "SdlWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, int width, int height, bool opengl,
                                           std::string& why) {
    // On X11 SDL backs a window surface with an OpenGL texture unless told otherwise, which
    // without a GPU means Mesa's software rasteriser on every present; plain X images are cheaper.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // SDL counts these calls, so each success needs one SDL_QuitSubSystem, made by hand or by the
    // destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to a driver that shows nothing; only take it when asked.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
        why = std::string("only the ") + driver + " video driver is available";
        // Undone by hand, as there is no SdlWindow yet whose destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    if (opengl) {
        // SDL picks the window's pixel format from these attributes, so they must be set before
        // the window is created.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (opengl) flags |= SDL_WINDOW_OPENGL;
    // Made before the SDL window, so the failure return below cleans up through the destructor,
    // which copes with a null window_.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    // Asking for the surface now makes a display that cannot give one fail here and not at the
    // first frame. SDL does not allow a window surface together with OpenGL, so that case skips
    // it.
    if (!w->window_ || (!opengl && !SDL_GetWindowSurface(w->window_))) {
        why = SDL_GetError();
        return nullptr;
    }
    w->opengl_ = opengl;
    w->frameWidth_ = width;
    w->frameHeight_ = height;
    // Divides by the frame size, so that is set first.
    w->layOut();
    return w;
}

SdlWindow::~SdlWindow() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Takes the smaller of the two ratios, so the whole frame fits. A 432x768 frame in an 864x1600
// window: ratios 2 and 2.08, scale 2, box 864x1536 at (0, 32), with bars of 32 above and below.
void SdlWindow::layOut() {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const double scale = std::min(static_cast<double>(w) / frameWidth_, static_cast<double>(h) / frameHeight_);
    // Adding 0.5 rounds to the nearest pixel; the minimum of 1 keeps toFrame() from dividing by
    // zero in a tiny window.
    boxWidth_ = std::max(1, static_cast<int>(frameWidth_ * scale + 0.5));
    boxHeight_ = std::max(1, static_cast<int>(frameHeight_ * scale + 0.5));
    boxX_ = (w - boxWidth_) / 2;
    boxY_ = (h - boxHeight_) / 2;
    repaint_ = true;
}

// The reverse of layOut(): with the box 864x1536 at (0, 32), window point (432, 800) is frame
// point (216, 384). A point on the bars is moved to the nearest edge of the frame.
engine::Vec2 SdlWindow::toFrame(int windowX, int windowY) const {
    const float x = static_cast<float>(windowX - boxX_) * static_cast<float>(frameWidth_) / static_cast<float>(boxWidth_);
    const float y = static_cast<float>(windowY - boxY_) * static_cast<float>(frameHeight_) / static_cast<float>(boxHeight_);
    return {std::clamp(x, 0.0f, static_cast<float>(frameWidth_)), std::clamp(y, 0.0f, static_cast<float>(frameHeight_))};
}

void SdlWindow::poll(Input& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: input.quit = true; break;
            case SDL_KEYDOWN:
                // A held key sends repeated key-down events; skipping them makes one press one
                // request.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE) input.quit = true;
                if (e.key.keysym.sym == SDLK_b) input.background = true;
                if (e.key.keysym.sym == SDLK_f) input.foreground = true;
                if (e.key.keysym.sym == SDLK_F12) input.screenshot = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                mouseDown_ = true;
                input.touches.push_back({Phase::Down, toFrame(e.button.x, e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (!mouseDown_) break;
                input.touches.push_back({Phase::Move, toFrame(e.motion.x, e.motion.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                // A release without a press seen here is dropped, so an Up always follows a Down.
                if (e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
                mouseDown_ = false;
                input.touches.push_back({Phase::Up, toFrame(e.button.x, e.button.y)});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layOut();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) repaint_ = true;
                break;
            default: break;
        }
    }
}

namespace {

// cairo's ARGB32 is a native-endian 32-bit word, the same as SDL's ARGB8888; an opaque frame
// copies unchanged into the 24-bit X visual's XRGB8888 too.
bool takesFrameRows(const SDL_Surface* target) {
    // SDL's RGB888 is a 32-bit format with an unused byte, so both formats take four bytes a
    // pixel.
    return target->format->format == SDL_PIXELFORMAT_ARGB8888 || target->format->format == SDL_PIXELFORMAT_RGB888;
}

// Borrows the frame's pixels without copying: the result must not outlive the frame, and freeing
// it leaves them alone. Null on failure.
SDL_Surface* wrap(cairo_surface_t* frame) {
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(frame), cairo_image_surface_get_width(frame), cairo_image_surface_get_height(frame),
        32, cairo_image_surface_get_stride(frame), SDL_PIXELFORMAT_ARGB8888);
    // A surface with alpha would otherwise be blended with what the target already holds; this
    // makes it a plain copy.
    if (source) SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    return source;
}

}  // namespace

void SdlWindow::present(cairo_surface_t* frame, const std::vector<engine::PixelRect>& changed) {
    if (!frame || (changed.empty() && !repaint_)) return;
    // cairo requires a flush before its pixels are read directly.
    cairo_surface_flush(frame);
    // Fetched for each frame, because a resize makes the earlier surface invalid.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    const bool unscaled = boxWidth_ == cairo_image_surface_get_width(frame) &&
                          boxHeight_ == cairo_image_surface_get_height(frame);
    // Copying only the changes needs a frame shown at its own size and a window that still holds
    // the frame before.
    if (repaint_ || !unscaled) {
        showWhole(frame, target);
    } else {
        copyRects(frame, target, changed);
    }
    repaint_ = false;
    ++presented_;
}

void SdlWindow::showWhole(cairo_surface_t* frame, SDL_Surface* target) {
    SDL_Surface* source = wrap(frame);
    if (!source) return;
    // Blackens the bars around the box, which the frame does not cover.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect box{boxX_, boxY_, boxWidth_, boxHeight_};
    if (boxWidth_ == source->w && boxHeight_ == source->h) {
        SDL_BlitSurface(source, nullptr, target, &box);
    } else {
        SDL_BlitScaled(source, nullptr, target, &box);
    }
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window_);
}

void SdlWindow::copyRects(cairo_surface_t* frame, SDL_Surface* target, const std::vector<engine::PixelRect>& rects) {
    const engine::PixelRect whole{0, 0, cairo_image_surface_get_width(frame), cairo_image_surface_get_height(frame)};
    // The window's area in frame coordinates, cut to the frame. With the box at x = 284 in a 1000
    // pixel wide target it runs from -284 to 716, which leaves 0 to 432 of a 432 wide frame. It
    // keeps the row copies within both buffers.
    const engine::PixelRect inside = whole.intersect(engine::PixelRect{-boxX_, -boxY_, target->w - boxX_, target->h - boxY_});
    updated_.clear();
    const bool straight = takesFrameRows(target);
    SDL_Surface* source = straight ? nullptr : wrap(frame);
    if (!straight && !source) return;
    // Some surfaces must be locked before their pixels are touched. The blit path does not lock,
    // as SDL cannot blit to a locked surface.
    if (straight && SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    const int frameStride = cairo_image_surface_get_stride(frame);
    const unsigned char* pixels = cairo_image_surface_get_data(frame);
    for (const engine::PixelRect& changed : rects) {
        const engine::PixelRect r = changed.intersect(inside);
        if (r.empty()) continue;
        // The far edges are exclusive: x 10 to 30, y 5 to 15 with the box at (284, 0) gives 20x10
        // at (294, 5).
        SDL_Rect to{boxX_ + r.x0, boxY_ + r.y0, r.x1 - r.x0, r.y1 - r.y0};
        // Stored before the blit, which may write a clipped rectangle back into `to`.
        updated_.push_back(to);
        if (!straight) {
            SDL_Rect from{r.x0, r.y0, to.w, to.h};
            SDL_BlitSurface(source, &from, target, &to);
            continue;
        }
        const auto bytes = static_cast<std::size_t>(to.w) * 4;
        // Row by row, because the frame and the target may have different row lengths in memory.
        for (int y = r.y0; y < r.y1; ++y) {
            std::memcpy(static_cast<unsigned char*>(target->pixels) + static_cast<std::ptrdiff_t>(boxY_ + y) * target->pitch +
                            static_cast<std::ptrdiff_t>(boxX_ + r.x0) * 4,
                        pixels + static_cast<std::ptrdiff_t>(y) * frameStride + static_cast<std::ptrdiff_t>(r.x0) * 4, bytes);
        }
    }
    if (straight && SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    // Null on the direct path, which SDL_FreeSurface accepts.
    SDL_FreeSurface(source);
    // Only the copied rectangles go to the screen; with none left after clipping there is nothing
    // to send.
    if (!updated_.empty()) SDL_UpdateWindowSurfaceRects(window_, updated_.data(), static_cast<int>(updated_.size()));
}

// For windows made with OpenGL. A swap replaces the whole picture, so a pending repaint is settled
// by it.
void SdlWindow::swap() {
    SDL_GL_SwapWindow(window_);
    repaint_ = false;
    ++presented_;
}
