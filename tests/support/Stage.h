#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {
class Scene;
}

namespace testing_support {

/// A fresh engine for one test: its own director, a 768 x 1366 design area on a frame of the
/// given size, a temporary writable directory, the generated resources, a fixed clock
/// (2026-01-01 12:00:00 UTC), a seeded random source and a record of every log line.
class Stage {
public:
    explicit Stage(engine::Size frameSize = engine::Size(768, 1366));
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    /// Runs `scene` as the first scene.
    void run(engine::Scene* scene);
    /// Advances `count` frames of 1/60 s.
    void frames(int count);
    /// Advances whole seconds' worth of frames.
    void seconds(float s);
    /// Runs frames, with a short real pause between them, until `done` holds (true) or 20 s of
    /// real time have passed (false): for replies that arrive from other threads.
    bool framesUntil(const std::function<bool()>& done);

    /// Touch 0 through the event dispatcher, in design coordinates.
    void touchDown(engine::Vec2 designPoint);
    void touchMove(engine::Vec2 designPoint);
    void touchUp(engine::Vec2 designPoint);
    /// Down then up at once, no frame between.
    void tap(engine::Vec2 designPoint);
    /// Down at `from`, one move per frame of 1/60 s along the line (at least one), up at `to`.
    void swipe(engine::Vec2 from, engine::Vec2 to, float seconds);

    [[nodiscard]] const std::filesystem::path& writableDir() const { return writable_; }
    [[nodiscard]] const std::vector<std::string>& logLines() const { return logs_; }
    /// True when some log line equals `line`.
    [[nodiscard]] bool logged(const std::string& line) const;
    void clearLog() { logs_.clear(); }

    static constexpr double kStartTime = 1767268800.0;  // 2026-01-01 12:00:00 UTC

private:
    std::filesystem::path writable_;
    std::vector<std::string> logs_;
};

}  // namespace testing_support
