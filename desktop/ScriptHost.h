#pragma once

#include <cstddef>
#include <string>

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
    /// Requests whose reply has not been handled yet.
    [[nodiscard]] virtual std::size_t pendingReplies() const = 0;
    /// Lets real time pass: replies come in real time, while a script runs faster.
    virtual void letTimePass() = 0;
    virtual bool screenshot(const std::string& file) = 0;
    virtual bool dump(const std::string& file) = 0;
};
