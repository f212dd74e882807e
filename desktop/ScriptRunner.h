#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ScenarioScript.h"
#include "engine/base/Geometry.h"

/// What a running script drives; the player implements it.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual void touchDown(engine::Vec2 design) = 0;
    virtual void touchMove(engine::Vec2 design) = 0;
    virtual void touchUp(engine::Vec2 design) = 0;
    virtual void background() = 0;
    virtual void foreground() = 0;
    virtual void setNetwork(bool on) = 0;
    virtual void setAdReady(bool ready) = 0;
    /// False when no video is playing.
    virtual bool finishVideo() = 0;
    virtual bool screenshot(const std::string& file) = 0;
    virtual bool dump(const std::string& file) = 0;
};

/// Plays a scenario frame by frame: `beforeFrame` runs the commands due before the next frame
/// and tells whether the script still has work.
class ScriptRunner {
public:
    ScriptRunner(const ScenarioScript& script, ScriptHost& host) : script_(script), host_(host) {}

    /// False once every command has run. A failing command sets `error` ("LINE: message").
    bool beforeFrame(std::string& error);

private:
    bool runInstant(const ScenarioCommand& command, std::string& error);

    const ScenarioScript& script_;
    ScriptHost& host_;
    std::size_t next_ = 0;
    long framesLeft_ = 0;
    long swipeFrames_ = 0;
    long swipeDone_ = 0;
    const ScenarioCommand* swipe_ = nullptr;
    bool tapPending_ = false;
    engine::Vec2 tapAt_;
};
