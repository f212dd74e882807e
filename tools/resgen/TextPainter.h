#pragma once

#include <string>
#include <vector>

#include <cairo.h>

#include "Color.h"
#include "FontSet.h"

namespace resgen {

/// How words are drawn: a fill with an optional outline and drop shadow.
struct TextStyle {
    Rgba fill{1, 1, 1, 1};
    Rgba outline{0, 0, 0, 0};
    /// Outline width as a share of the font size (drawn half outside the glyphs).
    double outlineRatio = 0.12;
    Rgba shadow{0, 0, 0, 0};
    /// Largest font size tried, pixels; the text shrinks from it until it fits its box.
    double maxSize = 40;
    double minSize = 7;
    double lineSpacing = 1.2;
    bool bold = true;
    /// Breaks only at "\n", shrinking instead of wrapping (buttons and one-line captions).
    bool singleLine = false;
};

/// A rectangle in picture pixels, y down.
struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

/// Draws words into boxes: wraps at spaces (and between CJK characters), breaks at "\n", and
/// takes the largest size up to the style's that fits the box; centred both ways.
class TextPainter {
public:
    explicit TextPainter(const FontSet& fonts) : fonts_(fonts) {}

    /// Draws `utf8` fitted into `box`; returns the font size used.
    double draw(cairo_t* cr, const std::string& utf8, const Box& box, const TextStyle& style) const;
    /// The font size `draw` would use for `utf8` in `box`.
    [[nodiscard]] double fit(cairo_t* cr, const std::string& utf8, const Box& box, const TextStyle& style) const;
    /// Width of one line at `size`, pixels (pen advance).
    [[nodiscard]] double measure(cairo_t* cr, const std::string& utf8, double size, bool bold) const;

private:
    [[nodiscard]] std::vector<std::string> wrap(cairo_t* cr, const std::string& utf8, double size, double width,
                                                const TextStyle& style) const;
    [[nodiscard]] std::vector<std::string> balance(cairo_t* cr, const std::string& utf8, double size, double width,
                                                   const TextStyle& style, std::size_t count) const;
    void drawLine(cairo_t* cr, const std::string& line, double centreX, double baseline, double size,
                  const TextStyle& style) const;

    const FontSet& fonts_;
};

}  // namespace resgen
