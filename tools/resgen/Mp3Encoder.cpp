/*
 * Turns a block of 16-bit mono samples into MP3 bytes in one pass: configure the encoder, encode
 * the samples, then flush it. Each step that reports an error ends in an exception, and the
 * encoder is closed by its smart pointer on every way out.
 */
#include "Mp3Encoder.h"

#include <memory>
#include <stdexcept>

#include <lame/lame.h>

namespace resgen {

std::string Mp3Encoder::encode(const std::vector<std::int16_t>& pcm, int sampleRate, int kbps) {
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
    if (!lame) throw std::runtime_error("libmp3lame cannot start");
    lame_set_num_channels(lame.get(), 1);
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_out_samplerate(lame.get(), sampleRate);
    lame_set_mode(lame.get(), MONO);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 5);
    lame_set_bWriteVbrTag(lame.get(), 0);
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("libmp3lame refuses the settings");

    // the worst case the library documents: 1.25 × samples + 7200 bytes
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200);
    std::vector<short> samples(pcm.begin(), pcm.end());
    // Mono input goes in as the left channel, so the right one is null.
    const int written = lame_encode_buffer(lame.get(), samples.data(), nullptr, static_cast<int>(samples.size()),
                                           out.data(), static_cast<int>(out.size()));
    if (written < 0) throw std::runtime_error("libmp3lame failed: " + std::to_string(written));
    // The encoder holds back samples until a frame is full. The flush writes them out after the
    // bytes already there, within the room left.
    const int flushed = lame_encode_flush(lame.get(), out.data() + written, static_cast<int>(out.size()) - written);
    if (flushed < 0) throw std::runtime_error("libmp3lame failed to flush: " + std::to_string(flushed));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written + flushed));
}

}  // namespace resgen
