#include "SpinnerPainter.h"

#include <cmath>

#include "Shapes.h"

namespace resgen {

namespace {

constexpr double kLobeDistance = 0.27;  // lobe centres from the middle, share of the size
constexpr double kLobeRadius = 0.195;
constexpr double kHubRadius = 0.17;

double lobeAngle(int i) { return -M_PI / 2 + i * 2 * M_PI / 3; }

const Rgba kGoldTrim{1.0, 0.82, 0.2, 1};
const Rgba kSteel{0.80, 0.83, 0.88, 1};

}  // namespace

void SpinnerPainter::bodyPath(cairo_t* cr, double c, double s, const SpinnerLook& look) const {
    const double d = s * kLobeDistance;
    const double r = s * kLobeRadius;
    if (look.shape == 1) {
        // A blade: a rounded triangle through the lobes, lobes slightly smaller.
        cairo_new_sub_path(cr);
        for (int i = 0; i < 3; ++i) {
            const double a = lobeAngle(i);
            cairo_arc(cr, c + std::cos(a) * d, c + std::sin(a) * d, r * 0.92, a - M_PI / 3, a + M_PI / 3);
        }
        cairo_close_path(cr);
    } else if (look.shape == 2) {
        // Toothed lobes: each lobe's rim carries twelve bumps.
        for (int i = 0; i < 3; ++i) {
            const double a = lobeAngle(i);
            const double lx = c + std::cos(a) * d;
            const double ly = c + std::sin(a) * d;
            cairo_new_sub_path(cr);
            const int steps = 96;
            for (int k = 0; k <= steps; ++k) {
                const double t = 2 * M_PI * k / steps;
                const double rr = r * (0.93 + 0.07 * std::cos(12 * t));
                const double x = lx + std::cos(t) * rr;
                const double y = ly + std::sin(t) * rr;
                k == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
            }
            cairo_close_path(cr);
        }
    } else {
        for (int i = 0; i < 3; ++i) {
            const double a = lobeAngle(i);
            shapes::circle(cr, c + std::cos(a) * d, c + std::sin(a) * d, r);
        }
    }
    // The frame between the lobes and the hub.
    cairo_new_sub_path(cr);
    for (int i = 0; i < 3; ++i) {
        const double a = lobeAngle(i);
        const double x = c + std::cos(a) * d;
        const double y = c + std::sin(a) * d;
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    shapes::circle(cr, c, c, s * kHubRadius * 1.08);
}

void SpinnerPainter::lobeDetail(cairo_t* cr, double lx, double ly, double s, const SpinnerLook& look) const {
    const double r = s * kLobeRadius;
    if (look.level >= 2) {
        shapes::circle(cr, lx, ly, r * 0.8);
        shapes::stroke(cr, look.body.lighter(0.55), s * 0.012);
    }
    // the weight in the lobe: a steel bearing, a coloured gem from level 4
    const double w = r * 0.5;
    shapes::circle(cr, lx, ly, w);
    if (look.level >= 4) {
        shapes::fillRadial(cr, lx - w * 0.35, ly - w * 0.35, w * 1.4, look.accent.lighter(0.7), look.accent.darker(0.2),
                           true);
    } else {
        shapes::fillRadial(cr, lx - w * 0.35, ly - w * 0.35, w * 1.4, Rgba{1, 1, 1, 1}, kSteel.darker(0.25), true);
    }
    shapes::stroke(cr, look.body.darker(0.6), s * 0.01);
    shapes::circle(cr, lx, ly, w * 0.45);
    shapes::stroke(cr, look.level >= 4 ? Rgba{1, 1, 1, 0.8} : kSteel.darker(0.45), s * 0.008);
    if (look.level >= 4) {
        shapes::circle(cr, lx - w * 0.35, ly - w * 0.38, w * 0.18);
        Rgba{1, 1, 1, 0.9}.setSource(cr);
        cairo_fill(cr);
    }
}

void SpinnerPainter::hub(cairo_t* cr, double c, double s, const SpinnerLook& look) const {
    const double h = s * kHubRadius;
    shapes::circle(cr, c, c, h * 0.92);
    shapes::fillRadial(cr, c - h * 0.3, c - h * 0.35, h * 1.4, Rgba{1, 1, 1, 1}, kSteel.darker(0.3), true);
    shapes::stroke(cr, look.body.darker(0.6), s * 0.012);
    // the cap, opaque to its very middle
    shapes::circle(cr, c, c, h * 0.62);
    shapes::fillRadial(cr, c - h * 0.2, c - h * 0.25, h * 0.9, look.accent.lighter(0.45), look.accent.darker(0.15),
                       true);
    shapes::stroke(cr, look.accent.darker(0.5), s * 0.008);
    if (look.level >= 4) {
        shapes::star(cr, c, c, h * 0.5, h * 0.22, 6);
        Rgba{1, 1, 1, 0.85}.setSource(cr);
        cairo_fill(cr);
        shapes::circle(cr, c, c, h * 0.16);
        look.accent.setSource(cr);
        cairo_fill(cr);
    }
    // one pip per level round the cap, so models of a series can be told apart at a glance
    for (int i = 0; i < look.level; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / look.level;
        shapes::circle(cr, c + std::cos(a) * h * 0.78, c + std::sin(a) * h * 0.78, h * 0.09);
        (look.level == 5 ? kGoldTrim : look.body.darker(0.35)).setSource(cr);
        cairo_fill(cr);
    }
}

void SpinnerPainter::draw(cairo_t* cr, double x, double y, double size, const SpinnerLook& look) const {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    const double s = size;
    const double c = s / 2;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    // The body is several overlapping sub-paths; stroking them all at twice the width and then
    // filling over the top leaves only the outer half of the stroke: the outline of the union.
    if (look.level >= 5) {
        bodyPath(cr, c, s, look);
        shapes::stroke(cr, kGoldTrim, s * 0.05);
    }
    bodyPath(cr, c, s, look);
    shapes::stroke(cr, look.level >= 5 ? kGoldTrim.darker(0.45) : look.body.darker(0.6), s * 0.026);
    bodyPath(cr, c, s, look);
    shapes::fillRadial(cr, c - s * 0.15, c - s * 0.2, s * 0.62, look.body.lighter(0.4), look.body.darker(0.25));

    if (look.level >= 3) {
        // inlaid stripes along the frame, from lobe to lobe
        for (int i = 0; i < 3; ++i) {
            const double a0 = lobeAngle(i) + M_PI / 3;
            const double px = c + std::cos(a0) * s * 0.2;
            const double py = c + std::sin(a0) * s * 0.2;
            shapes::circle(cr, px, py, s * 0.034);
            look.accent.lighter(0.2).setSource(cr);
            cairo_fill_preserve(cr);
            shapes::stroke(cr, look.body.darker(0.6), s * 0.006);
            cairo_move_to(cr, c + std::cos(a0) * s * 0.12, c + std::sin(a0) * s * 0.12);
            cairo_line_to(cr, c + std::cos(a0) * s * 0.155, c + std::sin(a0) * s * 0.155);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            shapes::stroke(cr, look.accent.lighter(0.2), s * 0.016);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const double a = lobeAngle(i);
        lobeDetail(cr, c + std::cos(a) * s * kLobeDistance, c + std::sin(a) * s * kLobeDistance, s, look);
    }
    if (look.level >= 5) {
        // small sparkles at the lobe tips
        for (int i = 0; i < 3; ++i) {
            const double a = lobeAngle(i);
            const double d = s * (kLobeDistance + kLobeRadius * 0.62);
            shapes::star(cr, c + std::cos(a + 0.5) * d, c + std::sin(a + 0.5) * d, s * 0.035, s * 0.012, 4);
            Rgba{1, 1, 0.9, 1}.setSource(cr);
            cairo_fill(cr);
        }
    }
    hub(cr, c, s, look);
    cairo_restore(cr);
}

}  // namespace resgen
