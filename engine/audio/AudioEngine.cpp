/*
 * Resolves effect names to full paths and hands playback to a replaceable backend. The volume is
 * kept here as well, so it outlives a change of backend.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"

namespace engine {

AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingAudioBackend>()) {}

AudioEngine::~AudioEngine() = default;

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // backend_ is never left null, so the other methods use it unchecked.
    backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
    // A new backend has not seen earlier volume calls.
    backend_->setVolume(volume_);
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const std::string path = Director::getInstance()->getFileUtils().fullPathForFilename(file);
    if (path.empty()) {
        warn("audio: %s not found", file.c_str());
        return 0;
    }
    return backend_->play(path, loop, pitch, pan, gain);
}

void AudioEngine::stopEffect(unsigned id) {
    // 0 is what playEffect returns on failure, so callers may pass its result back unchecked.
    if (id != 0) backend_->stop(id);
}

void AudioEngine::setEffectsVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->setVolume(volume_);
}

}  // namespace engine
