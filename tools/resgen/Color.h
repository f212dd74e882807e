#pragma once

#include <optional>
#include <string_view>

#include <cairo.h>

namespace resgen {

/// A colour with straight (not premultiplied) channels, each 0–1.
struct Rgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    /// "#RRGGBB" or "#RRGGBBAA"; nothing for any other text.
    static std::optional<Rgba> parse(std::string_view text);
    /// Mixed toward white by `amount` (0–1).
    [[nodiscard]] Rgba lighter(double amount) const;
    /// Mixed toward black by `amount` (0–1).
    [[nodiscard]] Rgba darker(double amount) const;
    [[nodiscard]] Rgba withAlpha(double alpha) const { return {r, g, b, alpha}; }
    /// Average of the three channels, as a quick brightness for choosing text colours.
    [[nodiscard]] double luma() const { return 0.299 * r + 0.587 * g + 0.114 * b; }

    void setSource(cairo_t* cr) const { cairo_set_source_rgba(cr, r, g, b, a); }
    void addStop(cairo_pattern_t* pattern, double offset) const {
        cairo_pattern_add_color_stop_rgba(pattern, offset, r, g, b, a);
    }
};

}  // namespace resgen
