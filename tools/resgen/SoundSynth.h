#pragma once

#include <cstdint>
#include <vector>

namespace resgen {

/// Short sound effects made from sines, a little noise and envelopes: mono, 16-bit, at
/// `kSampleRate`. Noise comes from a fixed-seed generator, so a sound is the same every run.
class SoundSynth {
public:
    static constexpr int kSampleRate = 44100;

    /// The spinner's tick: a click and a short ringing tone at `pitch` hertz, `seconds` long.
    [[nodiscard]] std::vector<std::int16_t> tick(double pitch, double seconds) const;
    /// A box flies open: a thump, a rising four-note arpeggio and sparkles, about 1.1 s.
    [[nodiscard]] std::vector<std::int16_t> chest() const;
    /// An upgrade succeeds: three quick notes and a held major chord, about 1.4 s.
    [[nodiscard]] std::vector<std::int16_t> fanfare() const;

private:
    static std::vector<std::int16_t> toPcm(const std::vector<double>& samples);
    static void bell(std::vector<double>& out, double start, double freq, double length, double gain);
};

}  // namespace resgen
