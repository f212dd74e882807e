/*
 * Plays sound files through SDL_mixer. Playing loads the file into a cache keyed by path, takes a
 * free channel and returns an id, which stopping maps back to the channel.
 */
#include "SdlAudioBackend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Logger.h"

std::unique_ptr<engine::AudioBackend> SdlAudioBackend::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::warn("audio: no device (%s)", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::warn("audio: cannot open the mixer (%s)", Mix_GetError());
        // No object exists yet whose destructor would release the subsystem.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(32);
    return std::unique_ptr<engine::AudioBackend>(new SdlAudioBackend());
}

SdlAudioBackend::~SdlAudioBackend() {
    // Channels stop first, because they play from the chunks freed next.
    Mix_HaltChannel(-1);
    for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioBackend::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) engine::warn("audio: cannot load %s (%s)", path.c_str(), Mix_GetError());
    // A failed load is cached as null, so it is tried and logged once per path.
    chunks_[path] = c;
    return c;
}

// Returns 0 when nothing plays; real ids start at 1.
unsigned SdlAudioBackend::play(const std::string& path, bool loop, float, float pan, float gain) {
    Mix_Chunk* c = chunk(path);
    if (!c) return 0;
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return 0;
    // The volume is fixed as the sound starts, so a later setVolume affects only new sounds.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain * volume_, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const float p = std::clamp(pan, -1.0f, 1.0f);
    // Pan 0 gives 127 on both sides, and -1 gives 254 left and 0 right.
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(254 * (1 - p) / 2)), static_cast<Uint8>(std::lround(254 * (1 + p) / 2)));
    // A channel is reused once its sound ends; forget older ids that pointed at it.
    for (auto it = channels_.begin(); it != channels_.end();) {
        it = it->second == channel ? channels_.erase(it) : std::next(it);
    }
    const unsigned id = nextId_++;
    channels_[id] = channel;
    return id;
}

// An id whose channel has gone to a newer sound is no longer in the map, so that sound plays on.
void SdlAudioBackend::stop(unsigned id) {
    auto it = channels_.find(id);
    if (it == channels_.end()) return;
    Mix_HaltChannel(it->second);
    channels_.erase(it);
}
