#include "engine/audio/RecordingAudioBackend.h"

namespace engine {

unsigned RecordingAudioBackend::play(const std::string& path, bool loop, float pitch, float pan, float gain) {
    const unsigned id = nextId_++;
    played.push_back(Played{id, path, loop, pitch, pan, gain});
    return id;
}

}  // namespace engine
