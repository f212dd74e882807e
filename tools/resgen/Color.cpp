/*
 * Reads hexadecimal colours into channels from 0 to 1 and mixes them linearly toward white or
 * black.
 */
#include "Color.h"

namespace resgen {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Rgba> Rgba::parse(std::string_view text) {
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    // Alpha starts at 1, so "#RRGGBB" is opaque.
    double channels[4] = {0, 0, 0, 1};
    // Seven characters give three rounds, nine give four; "80" becomes 128 / 255, about 0.502.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int hi = hexDigit(text[1 + i * 2]);
        const int lo = hexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[i] = (hi * 16 + lo) / 255.0;
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

Rgba Rgba::lighter(double amount) const {
    // Covers `amount` of the distance to 1: 0.2 by 0.5 becomes 0.6. Alpha is kept.
    return {r + (1 - r) * amount, g + (1 - g) * amount, b + (1 - b) * amount, a};
}

Rgba Rgba::darker(double amount) const {
    return {r * (1 - amount), g * (1 - amount), b * (1 - amount), a};
}

}  // namespace resgen
