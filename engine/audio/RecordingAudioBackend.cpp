/*
 * Hands out ids counting up from 1 and logs plays and stops without making a sound.
 */
#include "engine/audio/RecordingAudioBackend.h"

namespace engine {

unsigned RecordingAudioBackend::play(const std::string& path, bool loop, float pitch, float pan, float gain) {
    const unsigned id = nextId_++;
    plays_.add(Played{id, path, loop, pitch, pan, gain});
    return id;
}

void RecordingAudioBackend::stop(unsigned id) { stops_.add(id); }

}  // namespace engine
