#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace resgen {

/// Encodes mono 16-bit PCM as a constant-bit-rate MP3 stream with libmp3lame. No ID3 tag and
/// no VBR header are written, so equal input gives equal bytes.
class Mp3Encoder {
public:
    /// Throws std::runtime_error when the encoder refuses the input.
    [[nodiscard]] static std::string encode(const std::vector<std::int16_t>& pcm, int sampleRate, int kbps = 96);
};

}  // namespace resgen
