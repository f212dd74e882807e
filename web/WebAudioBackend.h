#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

/// Sound effects through Web Audio: each file is decoded once by the browser (MP3 included)
/// and played through its own gain and stereo panner, with the pitch as the playback rate.
/// Browsers start sound only after a gesture: the page resumes the audio context on the first
/// touch, and effects asked for before then are silent.
class WebAudioBackend : public engine::AudioBackend {
public:
    static std::unique_ptr<engine::AudioBackend> open();

    unsigned play(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stop(unsigned id) override;
    void setVolume(float volume) override;

private:
    WebAudioBackend() = default;
};
