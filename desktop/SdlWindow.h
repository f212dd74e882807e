#pragma once

#include <SDL2/SDL_rect.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/DamageRegion.h"

struct SDL_Window;
struct SDL_Surface;

/// The desktop window: shows frames, turns the mouse into one touch and keys into commands.
/// Frames keep their size whatever the window's: each is shown scaled to fit, centred between
/// black bars. A window for OpenGL ES has frames drawn straight into its framebuffer, in that
/// box, and shows them by swapping buffers; otherwise CPU frames are copied into the window's
/// own surface: only the rectangles that changed since the last one shown, row by row when the
/// surface keeps the frame's layout, and only those are handed on to the window system.
class SdlWindow {
public:
    enum class Phase { Down, Move, Up };
    struct TouchInput {
        Phase phase;
        /// Frame pixel, origin top left.
        engine::Vec2 pixel;
    };
    /// What happened since the last poll.
    struct Input {
        bool quit = false;
        bool background = false;
        bool foreground = false;
        bool screenshot = false;
        std::vector<TouchInput> touches;
    };

    /// A window of `width` x `height`, for frames of that size, made for OpenGL ES 2 contexts
    /// when `opengl`; null (with `why` set) when there is no display.
    static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height, bool opengl,
                                           std::string& why);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void poll(Input& input);
    /// Shows an ARGB32 frame that differs from the last one shown only inside `changed` (frame
    /// pixels); nothing when that is empty, unless the window itself needs painting, which
    /// shows the frame whole.
    void present(cairo_surface_t* frame, const std::vector<engine::PixelRect>& changed);
    /// Shows the frame drawn into the window's framebuffer (OpenGL ES windows).
    void swap();
    /// The next frame shown is copied whole: frames may have been drawn that it did not show.
    void repaintNext() { repaint_ = true; }
    /// Uncovered or resized since the last frame shown: it must be drawn whole.
    [[nodiscard]] bool needsRepaint() const { return repaint_; }
    [[nodiscard]] SDL_Window* handle() const { return window_; }
    [[nodiscard]] bool isOpenGl() const { return opengl_; }
    /// Where frames go, in window coordinates (origin top left).
    [[nodiscard]] SDL_Rect box() const { return SDL_Rect{boxX_, boxY_, boxWidth_, boxHeight_}; }
    /// Frames shown so far (for the benchmarks).
    [[nodiscard]] long presented() const { return presented_; }

private:
    SdlWindow() = default;
    /// Where a frame of the frame size goes in the window: scaled to fit, centred.
    void layOut();
    [[nodiscard]] engine::Vec2 toFrame(int windowX, int windowY) const;
    /// Copies frame rectangles into the window surface at the box, unscaled, and shows them.
    void copyRects(cairo_surface_t* frame, SDL_Surface* target, const std::vector<engine::PixelRect>& rects);
    void showWhole(cairo_surface_t* frame, SDL_Surface* target);

    SDL_Window* window_ = nullptr;
    bool opengl_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    // The letterbox, in window pixels.
    int boxX_ = 0, boxY_ = 0, boxWidth_ = 0, boxHeight_ = 0;
    bool repaint_ = true;
    bool mouseDown_ = false;
    long presented_ = 0;
    /// The window rectangles of the present being made, reused.
    std::vector<SDL_Rect> updated_;
};
