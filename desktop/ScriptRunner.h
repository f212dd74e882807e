#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ScenarioScript.h"
#include "ScriptHost.h"
#include "engine/base/Geometry.h"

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
    bool settling_ = false;
    engine::Vec2 tapAt_;
};
