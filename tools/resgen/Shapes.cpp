/*
 * Builds cairo paths and paints them with gradients and strokes. Path helpers append a closed
 * sub-path to the context, and a later fill or stroke paints the whole current path, so the order
 * of calls matters. Passing `preserve` keeps the path for a second pass, which plate uses to fill
 * and then outline one rectangle. The source, line width and line join set here stay on the
 * context afterwards.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace resgen::shapes {

// The radius is cut to half the shorter side so the corners don't overlap: a 100 by 20 box with
// radius 15 gets 10. cairo joins the arcs with straight edges.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    const double r = std::min(radius, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotation) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Even steps are tips and odd ones notches: five points give ten vertices, 36 degrees
        // apart.
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = rotation + M_PI * i / points - M_PI / 2;
        const double x = cx + radius * std::cos(angle);
        const double y = cy + radius * std::sin(angle);
        if (i == 0) {
            cairo_move_to(cr, x, y);
        } else {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, double y0, double y1, const Rgba& top, const Rgba& bottom, bool preserve) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    top.addStop(p, 0);
    bottom.addStop(p, 1);
    cairo_set_source(cr, p);
    preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
    // The context holds its own reference to the pattern, so this releases only the creator's.
    cairo_pattern_destroy(p);
}

void fillRadial(cairo_t* cr, double cx, double cy, double radius, const Rgba& inner, const Rgba& outer,
                bool preserve) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    inner.addStop(p, 0);
    outer.addStop(p, 1);
    cairo_set_source(cr, p);
    preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void stroke(cairo_t* cr, const Rgba& colour, double width, bool preserve) {
    colour.setSource(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    preserve ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
}

void plate(cairo_t* cr, double x, double y, double w, double h, double radius, const Rgba& base) {
    const double rim = std::max(2.0, std::min(w, h) * 0.045);
    // Insetting by half the rim puts the stroke's outer edge on the requested box. A 200 by 60
    // plate has a rim of 2.7, so its path starts 1.35 in.
    roundedRect(cr, x + rim / 2, y + rim / 2, w - rim, h - rim, radius);
    fillVertical(cr, y, y + h, base.lighter(0.28), base.darker(0.12), true);
    stroke(cr, base.darker(0.5), rim);
    roundedRect(cr, x + rim * 1.6, y + rim * 1.6, w - rim * 3.2, (h - rim * 3.2) * 0.48, radius * 0.8);
    fillVertical(cr, y + rim, y + h * 0.5, Rgba{1, 1, 1, 0.42}, Rgba{1, 1, 1, 0.06});
}

void glow(cairo_t* cr, double cx, double cy, double radius, double spread, const Rgba& colour) {
    // Within 0.6 of the radius the gradient pads with its first stop, so the colour there is even
    // before the fade begins.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, radius * 0.6, cx, cy, radius * spread);
    colour.addStop(p, 0);
    colour.withAlpha(0).addStop(p, 1);
    cairo_set_source(cr, p);
    circle(cr, cx, cy, radius * spread);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

}  // namespace resgen::shapes
