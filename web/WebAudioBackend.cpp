/*
 * Passes each call to JavaScript that keeps its state in an object on the page. A play returns its
 * id at once, while the sound starts later, when the promise of the decoded buffer resolves; 0
 * means that nothing will play. Until then the id waits in `wanted`, and once started its source
 * is also in `playing`, so a stop can cancel a sound in either phase.
 */
#include "WebAudioBackend.h"

#include <emscripten.h>

// The audio context and the decoded buffers live on the page (web/page.js makes the
// context and resumes it on the first touch); files are read from the module's file system.
EM_JS(unsigned, whirligo_audio_play, (const char* path, int loop, float pitch, float pan, float gain), {
    const audio = Module.whirligoAudio;
    if (!audio || !audio.context || audio.context.state !== "running") return 0;
    const file = UTF8ToString(path);
    const id = audio.nextId++;
    const start = (buffer) => {
        if (!audio.wanted.has(id)) return;
        const source = audio.context.createBufferSource();
        source.buffer = buffer;
        source.loop = !!loop;
        source.playbackRate.value = pitch > 0 ? pitch : 1;
        const gainNode = audio.context.createGain();
        gainNode.gain.value = Math.max(0, gain);
        const panner = audio.context.createStereoPanner();
        panner.pan.value = Math.max(-1, Math.min(1, pan));
        source.connect(gainNode).connect(panner).connect(audio.master);
        source.onended = () => { audio.playing.delete(id); audio.wanted.delete(id); };
        audio.playing.set(id, source);
        source.start();
    };
    audio.wanted.add(id);
    let decoded = audio.buffers.get(file);
    if (!decoded) {
        // The map keeps the promise rather than the finished buffer, so a second play of the same
        // file during decoding shares the first decode. A file that cannot be read leaves no
        // entry, and a later play tries again.
        let bytes;
        try {
            bytes = FS.readFile(file);
        } catch (e) {
            audio.wanted.delete(id);
            return 0;
        }
        // decodeAudioData detaches the buffer it is given, so it gets a copy of exactly the file's
        // bytes.
        decoded = audio.context.decodeAudioData(bytes.slice().buffer);
        audio.buffers.set(file, decoded);
    }
    decoded.then(start, () => { audio.wanted.delete(id); });
    return id;
});

// An id that is 0, unknown or already finished is ignored. Removing it from `wanted` is what
// silences a sound still being decoded.
EM_JS(void, whirligo_audio_stop, (unsigned id), {
    const audio = Module.whirligoAudio;
    if (!audio) return;
    audio.wanted.delete(id);
    const source = audio.playing.get(id);
    if (source) {
        audio.playing.delete(id);
        source.stop();
    }
});

// The clamped volume is remembered even while there is no master gain node to apply it to.
EM_JS(void, whirligo_audio_volume, (float volume), {
    const audio = Module.whirligoAudio;
    if (audio) audio.volume = Math.max(0, Math.min(1, volume));
    if (audio && audio.master) audio.master.gain.value = audio.volume;
});

std::unique_ptr<engine::AudioBackend> WebAudioBackend::open() {
    return std::unique_ptr<engine::AudioBackend>(new WebAudioBackend());
}

unsigned WebAudioBackend::play(const std::string& path, bool loop, float pitch, float pan, float gain) {
    return whirligo_audio_play(path.c_str(), loop ? 1 : 0, pitch, pan, gain);
}

void WebAudioBackend::stop(unsigned id) { whirligo_audio_stop(id); }

void WebAudioBackend::setVolume(float volume) { whirligo_audio_volume(volume); }
