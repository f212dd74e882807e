#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

/// Sound effects through SDL_mixer. Pitch is not supported by the mixer and is ignored.
class SdlAudioBackend : public engine::AudioBackend {
public:
    /// The mixer backend, or null (the engine then stays silent) when no audio device opens.
    static std::unique_ptr<engine::AudioBackend> open();
    ~SdlAudioBackend() override;

    unsigned play(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stop(unsigned id) override;
    void setVolume(float volume) override { volume_ = volume; }

private:
    SdlAudioBackend() = default;
    Mix_Chunk* chunk(const std::string& path);

    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<unsigned, int> channels_;
    unsigned nextId_ = 1;
    float volume_ = 1;
};
