#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

/// Sound effects. Files are found through the search paths; the backend does the playing
/// (a silent recording one until another is installed).
class AudioEngine {
public:
    AudioEngine();
    ~AudioEngine();

    /// Replaces the backend; null installs a silent recording one.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    [[nodiscard]] AudioBackend& getBackend() { return *backend_; }

    /// Plays a sound effect; returns its id, 0 when the file is missing (with a log line).
    /// Pitch 1 is unchanged, pan −1 (left) to 1 (right), gain 0 to 1.
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    /// 0 (silent) to 1.
    void setEffectsVolume(float volume);
    [[nodiscard]] float getEffectsVolume() const { return volume_; }

private:
    std::unique_ptr<AudioBackend> backend_;
    float volume_ = 1;
};

}  // namespace engine
