#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

/// A silent backend that remembers what it was asked to do.
class RecordingAudioBackend : public AudioBackend {
public:
    struct Played {
        unsigned id;
        std::string path;
        bool loop;
        float pitch;
        float pan;
        float gain;
    };

    unsigned play(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stop(unsigned id) override { stopped.push_back(id); }
    void setVolume(float v) override { volume = v; }

    std::vector<Played> played;
    std::vector<unsigned> stopped;
    float volume = 1;

private:
    unsigned nextId_ = 1;
};

}  // namespace engine
