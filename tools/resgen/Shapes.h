#pragma once

#include <cairo.h>

#include "Color.h"

namespace resgen {

/// Path and fill helpers shared by the painters. Paths are added to the current path; fills
/// consume it.
namespace shapes {

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void circle(cairo_t* cr, double cx, double cy, double radius);
/// A star of `points` tips, the first pointing `rotation` radians clockwise from straight up.
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation = 0);

/// Fills the current path with a vertical gradient from `top` (at y0) to `bottom` (at y1).
void fillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom, bool preserve = false);
/// Fills the current path with a radial gradient from `inner` at the centre to `outer` at radius.
void fillRadial(cairo_t* cr, double cx, double cy, double radius, const Rgba& inner, const Rgba& outer,
                bool preserve = false);
void stroke(cairo_t* cr, const Rgba& colour, double width, bool preserve = false);

/// The house button plate: a rounded rectangle in `base` with a lighter top, a dark rim and a
/// gloss band over the upper half.
void plate(cairo_t* cr, double x, double y, double w, double h, double radius, const Rgba& base);
/// A soft glow of `colour` behind a circle of `radius`, fading out to `radius * spread`.
void glow(cairo_t* cr, double cx, double cy, double radius, double spread, const Rgba& colour);

}  // namespace shapes

}  // namespace resgen
