#pragma once

#include <memory>
#include <string>

#include "PlayerOptions.h"
#include "ScenarioScript.h"
#include "ScriptRunner.h"
#include "app/AppDelegate.h"

class SdlWindow;
namespace engine {
class CairoRenderer;
class GlRenderer;
}

/// The desktop player: sets the engine up from the options, starts the game through its
/// application delegate and runs frames of 1/60 s, in a window or headless.
class Player : public ScriptHost {
public:
    explicit Player(PlayerOptions options);
    ~Player() override;

    /// The process exit code.
    int run();

    void touchDown(engine::Vec2 design) override;
    void touchMove(engine::Vec2 design) override;
    void touchUp(engine::Vec2 design) override;
    void background() override;
    void foreground() override;
    void setNetwork(bool on) override;
    void setAdReady(bool ready) override;
    bool finishVideo() override;
    [[nodiscard]] std::size_t pendingReplies() const override;
    void letTimePass() override;
    bool screenshot(const std::string& file) override;
    bool dump(const std::string& file) override;

private:
    bool setUpEngine(std::string& error);
    /// Opens the window, made for OpenGL ES or not; headless when there is no display.
    void openWindow(bool opengl);
    /// The director's renderer: OpenGL ES when asked and a context can be had, else the CPU's.
    void chooseRenderer();
    /// One frame: the clock keeps moving while the loop is stopped (the app is away).
    void frame();
    bool finish();

    PlayerOptions options_;
    AppDelegate delegate_;
    std::unique_ptr<SdlWindow> window_;
    /// The director's renderer when it draws with GL into the window: frames are shown by a
    /// swap, when it drew one.
    engine::GlRenderer* glRenderer_ = nullptr;
    /// The director's renderer when frames are drawn on the CPU.
    engine::CairoRenderer* cpuRenderer_ = nullptr;
    ScenarioScript script_;
    bool inBackground_ = false;
    bool touching_ = false;
};
