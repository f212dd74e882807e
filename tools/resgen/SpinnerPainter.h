#pragma once

#include <cairo.h>

#include "Color.h"

namespace resgen {

/// What tells one spinner model from another: the series gives the colour and the body shape,
/// the level (1 to 5) adds detail, each level keeping everything of the levels below.
struct SpinnerLook {
    Rgba body;
    Rgba accent;
    /// 0 round lobes, 1 triangular blade, 2 toothed lobes.
    int shape = 0;
    int level = 1;
};

/// Draws a three-lobed fidget spinner filling a square of side `size` at (x, y): opaque in the
/// middle, transparent in the corners.
class SpinnerPainter {
public:
    void draw(cairo_t* cr, double x, double y, double size, const SpinnerLook& look) const;

private:
    void bodyPath(cairo_t* cr, double c, double s, const SpinnerLook& look) const;
    void lobeDetail(cairo_t* cr, double lx, double ly, double s, const SpinnerLook& look) const;
    void hub(cairo_t* cr, double c, double s, const SpinnerLook& look) const;
};

}  // namespace resgen
