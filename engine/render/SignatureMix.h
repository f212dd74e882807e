#pragma once

#include <cstdint>
#include <cstring>

namespace engine {

/// Folds `v` into the running signature `h`. Signatures only ever meet signatures of the same
/// renderer, so any good 64-bit mix will do.
inline std::uint64_t mixSignature(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

inline std::uint64_t bitsOf(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline std::uint64_t bitsOf(double v) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace engine
