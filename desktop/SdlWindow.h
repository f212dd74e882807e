#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

/// The desktop window: shows frames, turns the mouse into one touch and keys into commands.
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
        bool resized = false;
        engine::Size size;
        std::vector<TouchInput> touches;
    };

    /// Null (with `why` set) when there is no display.
    static std::unique_ptr<SdlWindow> open(const std::string& title, int width, int height, std::string& why);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void poll(Input& input);
    /// Shows an ARGB32 frame, stretched to the window.
    void present(cairo_surface_t* frame);

private:
    SdlWindow() = default;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    bool mouseDown_ = false;
};
