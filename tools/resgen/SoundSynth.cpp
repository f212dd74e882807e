/*
 * Synthesises sound effects by summing decaying sines and noise into a buffer of doubles, one per
 * sample. Layers are added without regard to clipping, because each effect ends in toPcm, which
 * scales the finished mix and converts it to 16 bits. Every noise seed is a constant or derived
 * from an argument, so equal arguments give equal samples.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace resgen {

namespace {

constexpr double kTwoPi = 2 * M_PI;

// Advances the caller's state, relying on unsigned wrap-around. The upper 24 bits divided by 2^23
// give 0 up to 2, so the result lies in -1 to just under 1.
double noise(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
}

std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(seconds * SoundSynth::kSampleRate);
}

}  // namespace

std::vector<std::int16_t> SoundSynth::toPcm(const std::vector<double>& samples) {
    // The tiny starting peak avoids a division by zero for silence. Gain only ever lowers the
    // level: a peak of 1.7 is halved, while one of 0.5 stays as it is.
    double peak = 1e-9;
    for (double s : samples) peak = std::max(peak, std::fabs(s));
    const double gain = std::min(1.0, 0.85 / peak);
    std::vector<std::int16_t> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // a 2 ms fade at both ends keeps the encoder from hearing a click
        const double edge = std::min(1.0, std::min(static_cast<double>(i), static_cast<double>(samples.size() - i)) /
                                              (0.002 * kSampleRate));
        // Samples reach at most 0.85 of full scale here, about 27852, so the cast can't overflow.
        pcm[i] = static_cast<std::int16_t>(std::lround(samples[i] * gain * edge * 32767.0));
    }
    return pcm;
}

// Mixes one struck note into `out`, adding to what is there and stopping at the buffer's end. The
// higher partials die away faster, so the note starts bright and mellows.
void SoundSynth::bell(std::vector<double>& out, double start, double freq, double length, double gain) {
    const std::size_t from = samplesFor(start);
    const std::size_t count = samplesFor(length);
    for (std::size_t i = 0; i < count && from + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double env = std::min(1.0, t / 0.004) * std::exp(-t * 5.5);
        const double v = std::sin(kTwoPi * freq * t) + 0.35 * std::sin(kTwoPi * freq * 2.01 * t) * std::exp(-t * 9) +
                         0.15 * std::sin(kTwoPi * freq * 3.0 * t) * std::exp(-t * 14);
        out[from + i] += gain * env * v;
    }
}

std::vector<std::int16_t> SoundSynth::tick(double pitch, double seconds) const {
    std::vector<double> s(samplesFor(seconds));
    // Seeding from the pitch gives each pitch a repeatable click; 880 Hz starts from 8800.
    std::uint32_t seed = static_cast<std::uint32_t>(pitch * 10);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double click = noise(seed) * std::exp(-t * 900);
        const double tone = std::sin(kTwoPi * pitch * t) * std::exp(-t * 38) +
                            0.4 * std::sin(kTwoPi * pitch * 1.5 * t) * std::exp(-t * 60);
        s[i] = 0.7 * click + 0.8 * tone * std::min(1.0, t / 0.0015);
    }
    return toPcm(s);
}

std::vector<std::int16_t> SoundSynth::chest() const {
    std::vector<double> s(samplesFor(1.15));
    for (std::size_t i = 0; i < samplesFor(0.25); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The phase is (140 - 60t)t, so the heard frequency is its derivative, 140 - 120t: it
        // falls from 140 to 110 Hz over the quarter second.
        s[i] += 0.9 * std::sin(kTwoPi * (140 - 60 * t) * t) * std::exp(-t * 18);
    }
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    // Notes start at 0.12, 0.22, 0.32 and 0.42 s. The last would run to 1.32 s, so bell cuts it at
    // the buffer's 1.15 s.
    for (int n = 0; n < 4; ++n) bell(s, 0.12 + n * 0.1, notes[n], 0.9, 0.45);
    std::uint32_t seed = 99;
    for (int k = 0; k < 14; ++k) {
        // Start and pitch draw from the same noise state, so swapping these two lines would change
        // the sound. Pitches fall between 1800 and 3600 Hz.
        const double start = 0.5 + 0.04 * k + 0.02 * noise(seed);
        const double freq = 1800 + 900 * (noise(seed) + 1);
        bell(s, start, freq, 0.25, 0.12);
    }
    return toPcm(s);
}

std::vector<std::int16_t> SoundSynth::fanfare() const {
    std::vector<double> s(samplesFor(1.45));
    const double lead[] = {392.0, 523.25, 659.25};
    for (int n = 0; n < 3; ++n) bell(s, n * 0.09, lead[n], 0.3, 0.5);
    const double chord[] = {523.25, 659.25, 783.99, 1046.5};
    const std::size_t from = samplesFor(0.3);
    for (std::size_t i = from; i < s.size(); ++i) {
        const double t = static_cast<double>(i - from) / kSampleRate;
        // The chord's clock starts at `from`, so its 20 ms rise begins at 0.3 s, while the last
        // lead note is still ringing.
        const double env = std::min(1.0, t / 0.02) * std::exp(-t * 2.2);
        const double vibrato = 1 + 0.004 * std::sin(kTwoPi * 5.5 * t);
        double v = 0;
        for (double f : chord) {
            v += std::sin(kTwoPi * f * vibrato * t) + 0.3 * std::sin(kTwoPi * f * 2 * vibrato * t);
        }
        s[i] += 0.3 * env * v;
    }
    return toPcm(s);
}

}  // namespace resgen
