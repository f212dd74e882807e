#pragma once

#include <string>

namespace engine {

/// Where sound effects are played: a sound device on the desktop, a recording in tests.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts the file (absolute path); returns an id above 0, or 0 when it cannot play.
    virtual unsigned play(const std::string& path, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stop(unsigned id) = 0;
    /// 0 (silent) to 1.
    virtual void setVolume(float volume) = 0;
};

}  // namespace engine
