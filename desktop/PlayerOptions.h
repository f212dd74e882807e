#pragma once

#include <optional>
#include <string>

/// The player's command line.
struct PlayerOptions {
    bool headless = false;
    /// Draw every frame headless too, as a window does (for timing the whole start).
    bool render = false;
    /// Frames to run before quitting; 0: until the window closes (headless: until interrupted).
    long frames = 0;
    std::string script;
    std::string screenshot;
    std::string dump;
    std::string dataDir;
    std::string resources;
    int width = 432;
    int height = 768;
    /// Local time the clock starts at, "Y-M-D H:M:S"; empty: the system clock.
    std::string clock;
    std::optional<unsigned long long> seed;
    bool network = true;
    bool adReady = true;
    std::string timeUrl;
    std::string timeCa;
    std::string lang;
    /// Every log line on standard error, not only warnings and errors.
    bool verbose = false;
    /// Draw with OpenGL ES 2 when a context can be had; otherwise, or when false, on the CPU.
    bool gl = true;
    /// --renderer was given: without it a GL that only a software rasteriser draws is passed
    /// over for the CPU renderer, which costs far less than emulating a GPU.
    bool rendererChosen = false;
    bool help = false;

    /// Fills the options from argv; false with `error` set on a bad option.
    bool parse(int argc, char** argv, std::string& error);
    [[nodiscard]] static std::string usage();
};
