#pragma once

#include <string>

#include "app/AppDelegate.h"
#include "engine/base/Geometry.h"

/// The browser's shell: what desktop/Player does on the desktop, driven by the page. It sets the
/// engine up on the canvas, starts the game, runs one frame per animation frame, turns the
/// page's pointer events into one-finger touches and its visibility into background and
/// foreground. The page (web/page.js) queues the input and keeps the writable directory,
/// /data/, in IndexedDB.
class WebShell {
public:
    static constexpr const char* kCanvas = "#canvas";
    static constexpr const char* kResources = "/resources";
    static constexpr const char* kWritable = "/data/";

    /// False, with `error` set, when the engine cannot be set up (no WebGL 1, no resources).
    bool start(std::string& error);
    /// One frame: the queued input, then the engine's frame for the time since the last one.
    void frame();
    void background();
    void foreground();
    /// The browser's online and offline events: the bridge's network state.
    void setNetwork(bool online);

private:
    void applySettings();
    void takeInput();
    void touchDown(engine::Vec2 design);
    void touchMove(engine::Vec2 design);
    void touchUp(engine::Vec2 design);

    AppDelegate delegate_;
    bool touching_ = false;
    bool inBackground_ = false;
    double lastFrame_ = 0;
    bool fixedFrames_ = false;
};
