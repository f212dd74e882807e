/*
 * Draws small named icons as cairo vector paths, centred on (cx, cy) and sized by s. Offsets and
 * line widths are fractions of s, so an icon keeps its proportions at any size. draw() picks a
 * helper by name and brackets it with a save and a restore, which lets the helpers leave colour,
 * line cap, fill rule or transform changed. Most shapes follow one pattern: build a path, fill it
 * while keeping it, then stroke its outline. Within an icon the order of drawing is the stacking
 * order, and some icons reuse others as parts.
 */
#include "IconPainter.h"

#include <cmath>
#include <stdexcept>

#include "Shapes.h"

namespace resgen {

namespace {

const Rgba kGold{1.0, 0.80, 0.16, 1};
const Rgba kGoldDark{0.52, 0.36, 0.0, 1};
const Rgba kInk{0.10, 0.12, 0.20, 1};
const Rgba kWhite{1, 1, 1, 1};

}  // namespace

// Names are matched exactly, including case. The saved state does not include the current path, so
// a helper has to use up what it builds, or the leftovers would join the next icon.
void IconPainter::draw(cairo_t* cr, const std::string& name, double cx, double cy, double s) const {
    cairo_save(cr);
    if (name == "coin") coin(cr, cx, cy, s);
    else if (name == "coins") coins(cr, cx, cy, s);
    else if (name == "diamond") diamond(cr, cx, cy, s);
    else if (name == "gift") gift(cr, cx, cy, s, true, true);
    else if (name == "giftBody") gift(cr, cx, cy, s, true, false);
    else if (name == "giftLid") gift(cr, cx, cy, s, false, true);
    else if (name == "bolt") bolt(cr, cx, cy, s);
    else if (name == "speedProp") prop(cr, cx, cy, s, true);
    else if (name == "goldProp") prop(cr, cx, cy, s, false);
    else if (name == "gear") gear(cr, cx, cy, s);
    else if (name == "back") arrow(cr, cx, cy, s, M_PI);
    else if (name == "up") arrow(cr, cx, cy, s, -M_PI / 2);
    else if (name == "share") share(cr, cx, cy, s);
    else if (name == "globe") globe(cr, cx, cy, s);
    else if (name == "info") info(cr, cx, cy, s);
    else if (name == "speakerOn") speaker(cr, cx, cy, s, true);
    else if (name == "speakerOff") speaker(cr, cx, cy, s, false);
    else if (name == "wechat") wechat(cr, cx, cy, s);
    else if (name == "moments") moments(cr, cx, cy, s);
    else if (name == "weibo") weibo(cr, cx, cy, s);
    else if (name == "trophy") trophy(cr, cx, cy, s);
    else if (name == "spinner") spinner(cr, cx, cy, s);
    else if (name == "cart") cart(cr, cx, cy, s);
    else if (name == "lock") lock(cr, cx, cy, s, false);
    else if (name == "unlock") lock(cr, cx, cy, s, true);
    else if (name == "video") video(cr, cx, cy, s);
    else if (name == "check") check(cr, cx, cy, s);
    else if (name == "star") starIcon(cr, cx, cy, s);
    else {
        // The throw skips the restore below, so the save has to be balanced here first.
        cairo_restore(cr);
        throw std::runtime_error("unknown icon \"" + name + "\"");
    }
    cairo_restore(cr);
}

void IconPainter::coin(cairo_t* cr, double cx, double cy, double s) const {
    // For s = 100 the radius is 46, and half the outline adds about 2, so the coin stays within 50
    // of the centre.
    const double r = s * 0.46;
    shapes::circle(cr, cx, cy, r);
    // The light centre sits up and to the left. The farthest rim point is about 1.42 r away from
    // it, so a gradient radius of 1.4 r brings the dark colour to the lower right edge.
    shapes::fillRadial(cr, cx - r * 0.3, cy - r * 0.3, r * 1.4, Rgba{1, 0.95, 0.55, 1}, Rgba{0.93, 0.62, 0.05, 1},
                       true);
    shapes::stroke(cr, kGoldDark, r * 0.09);
    shapes::circle(cr, cx, cy, r * 0.72);
    shapes::stroke(cr, Rgba{0.78, 0.55, 0.0, 1}, r * 0.07);
    shapes::star(cr, cx, cy, r * 0.44, r * 0.19, 5);
    Rgba{1, 0.88, 0.45, 1}.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, Rgba{0.72, 0.5, 0.0, 1}, r * 0.05);
    cairo_save(cr);
    // The glint is a circle added under a flattened scale. Path points are transformed when they
    // are added, so the ellipse survives the restore: 0.28 r half-width by about 0.15 r
    // half-height.
    cairo_translate(cr, cx - r * 0.45, cy - r * 0.5);
    cairo_scale(cr, 1, 0.55);
    shapes::circle(cr, 0, 0, r * 0.28);
    cairo_restore(cr);
    Rgba{1, 1, 1, 0.55}.setSource(cr);
    cairo_fill(cr);
}

// The upper coin comes last and covers the inner parts of the lower two. Those reach 0.2 + 0.56 *
// 0.46, about 0.46 of s, to each side.
void IconPainter::coins(cairo_t* cr, double cx, double cy, double s) const {
    coin(cr, cx - s * 0.2, cy + s * 0.16, s * 0.56);
    coin(cr, cx + s * 0.2, cy + s * 0.16, s * 0.56);
    coin(cr, cx, cy - s * 0.16, s * 0.62);
}

// Built on three heights: the flat top, the wide girdle and the tip. For s = 100 they lie at -30,
// -8 and +42 from the centre, with half-widths of 25, 46 and 0.
void IconPainter::diamond(cairo_t* cr, double cx, double cy, double s) const {
    const double top = cy - s * 0.30;
    const double girdle = cy - s * 0.08;
    const double tip = cy + s * 0.42;
    const double tw = s * 0.25;
    const double gw = s * 0.46;
    cairo_move_to(cr, cx - tw, top);
    cairo_line_to(cr, cx + tw, top);
    cairo_line_to(cr, cx + gw, girdle);
    cairo_line_to(cr, cx, tip);
    cairo_line_to(cr, cx - gw, girdle);
    cairo_close_path(cr);
    shapes::fillVertical(cr, top, tip, Rgba{0.70, 0.95, 1, 1}, Rgba{0.05, 0.45, 0.85, 1}, true);
    shapes::stroke(cr, Rgba{0.0, 0.22, 0.45, 1}, s * 0.04);
    // The facet lines are gathered as separate sub-paths and painted by one stroke. With a source
    // of 0.75 alpha, separate strokes would look brighter wherever lines meet.
    cairo_set_line_width(cr, s * 0.022);
    Rgba{1, 1, 1, 0.75}.setSource(cr);
    cairo_move_to(cr, cx - gw, girdle);
    cairo_line_to(cr, cx + gw, girdle);
    cairo_move_to(cr, cx - tw, top);
    cairo_line_to(cr, cx - tw * 0.35, girdle);
    cairo_line_to(cr, cx, tip);
    cairo_line_to(cr, cx + tw * 0.35, girdle);
    cairo_line_to(cr, cx + tw, top);
    cairo_move_to(cr, cx - tw * 0.35, girdle);
    cairo_line_to(cr, cx, top);
    cairo_line_to(cr, cx + tw * 0.35, girdle);
    cairo_stroke(cr);
    // A pale sliver in the upper left, laid over the facet lines as a reflection.
    cairo_move_to(cr, cx - tw * 0.9, top + s * 0.03);
    cairo_line_to(cr, cx - tw * 0.3, top + s * 0.03);
    cairo_line_to(cr, cx - gw * 0.7, girdle - s * 0.02);
    cairo_close_path(cr);
    Rgba{1, 1, 1, 0.6}.setSource(cr);
    cairo_fill(cr);
}

void IconPainter::gift(cairo_t* cr, double cx, double cy, double s, bool body, bool lid) const {
    // The lid (with its bow) and the body can be drawn apart, in the same frame, so an opening
    // animation can lift one off the other.
    const Rgba red{0.86, 0.16, 0.2, 1};
    const Rgba ribbon{1.0, 0.84, 0.25, 1};
    if (lid) {
        // The bow's loops go first so that the body, the lid and the knot cover their inner ends.
        // The side factor mirrors both the offset and the tilt of 0.42 radians, about 24 degrees.
        for (int side : {-1, 1}) {
            cairo_save(cr);
            cairo_translate(cr, cx + side * s * 0.15, cy - s * 0.33);
            cairo_rotate(cr, side * 0.42);
            cairo_scale(cr, 1, 0.58);
            shapes::circle(cr, 0, 0, s * 0.16);
            // Restored before stroking because cairo applies the current scale to the pen too;
            // under the 0.58 scale the outline would be thinner along one direction.
            cairo_restore(cr);
            ribbon.setSource(cr);
            cairo_fill_preserve(cr);
            shapes::stroke(cr, kGoldDark, s * 0.03);
            cairo_save(cr);
            // A smaller, dark ellipse with the same tilt reads as the opening of the loop.
            cairo_translate(cr, cx + side * s * 0.16, cy - s * 0.335);
            cairo_rotate(cr, side * 0.42);
            cairo_scale(cr, 1, 0.45);
            shapes::circle(cr, 0, 0, s * 0.07);
            cairo_restore(cr);
            kGoldDark.withAlpha(0.7).setSource(cr);
            cairo_fill(cr);
        }
    }
    if (body) {
        const double bx = cx - s * 0.36;
        // For s = 100 the body starts at -6 while the lid spans -22 to -5, so the two overlap by 1
        // and show no gap when drawn together.
        const double by = cy - s * 0.06;
        shapes::roundedRect(cr, bx, by, s * 0.72, s * 0.46, s * 0.04);
        shapes::fillVertical(cr, by, by + s * 0.46, red.lighter(0.15), red.darker(0.25), true);
        shapes::stroke(cr, red.darker(0.6), s * 0.035);
        cairo_rectangle(cr, cx - s * 0.07, by, s * 0.14, s * 0.46);
        ribbon.setSource(cr);
        cairo_fill_preserve(cr);
        shapes::stroke(cr, kGoldDark, s * 0.025);
    }
    // The second part of the lid waits until the body is done, so its lower edge lies over the
    // body's top edge.
    if (lid) {
        shapes::roundedRect(cr, cx - s * 0.42, cy - s * 0.22, s * 0.84, s * 0.17, s * 0.04);
        shapes::fillVertical(cr, cy - s * 0.22, cy - s * 0.05, red.lighter(0.35), red, true);
        shapes::stroke(cr, red.darker(0.6), s * 0.035);
        // Same x and width as the ribbon on the body, so the strips line up when the halves are
        // combined.
        cairo_rectangle(cr, cx - s * 0.07, cy - s * 0.22, s * 0.14, s * 0.17);
        ribbon.setSource(cr);
        cairo_fill_preserve(cr);
        shapes::stroke(cr, kGoldDark, s * 0.025);
        shapes::circle(cr, cx, cy - s * 0.3, s * 0.075);
        ribbon.setSource(cr);
        cairo_fill_preserve(cr);
        shapes::stroke(cr, kGoldDark, s * 0.025);
    }
}

void IconPainter::bolt(cairo_t* cr, double cx, double cy, double s) const {
    // Offsets from the centre in units of s, with y downward: for s = 100 the first point is 10
    // right and 46 up.
    const double pts[][2] = {{0.10, -0.46}, {-0.26, 0.06}, {-0.02, 0.06}, {-0.12, 0.46},
                             {0.26, -0.08}, {0.02, -0.08}, {0.14, -0.46}};
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        const double x = cx + pts[i][0] * s;
        const double y = cy + pts[i][1] * s;
        // The first point has to start a new sub-path; a line there would run from whatever point
        // was current before.
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    shapes::fillVertical(cr, cy - s * 0.46, cy + s * 0.46, Rgba{1, 0.98, 0.6, 1}, Rgba{1, 0.7, 0.0, 1}, true);
    shapes::stroke(cr, Rgba{0.45, 0.25, 0, 1}, s * 0.04);
}

// The inner picture is reduced and moved up and left, leaving the lower right for the "x2" badge,
// which is drawn last and so stays readable over it.
void IconPainter::prop(cairo_t* cr, double cx, double cy, double s, bool speed) const {
    const Rgba plate = speed ? Rgba{0.13, 0.45, 0.9, 1} : Rgba{0.18, 0.62, 0.25, 1};
    shapes::circle(cr, cx, cy, s * 0.47);
    shapes::fillRadial(cr, cx - s * 0.15, cy - s * 0.2, s * 0.7, plate.lighter(0.45), plate.darker(0.2), true);
    shapes::stroke(cr, kWhite, s * 0.05);
    if (speed) {
        // Called directly, without a save of its own, which works because neither bolt() nor
        // coin() leaves the transform changed.
        bolt(cr, cx - s * 0.08, cy - s * 0.02, s * 0.7);
    } else {
        coin(cr, cx - s * 0.08, cy - s * 0.04, s * 0.56);
    }
    TextStyle badge;
    badge.fill = kWhite;
    badge.outline = Rgba{0.55, 0.05, 0.05, 1};
    badge.outlineRatio = 0.14;
    badge.maxSize = s * 0.34;
    text_.draw(cr, "x2", Box{cx + s * 0.02, cy + s * 0.08, s * 0.44, s * 0.34}, badge);
}

void IconPainter::gear(cairo_t* cr, double cx, double cy, double s) const {
    const int teeth = 8;
    const double outer = s * 0.46;
    const double inner = s * 0.34;
    // Forgets the current point, so the first arc starts cleanly instead of being joined to an
    // earlier one by a line.
    cairo_new_sub_path(cr);
    for (int i = 0; i < teeth; ++i) {
        const double a = 2 * M_PI * i / teeth;
        const double half = M_PI / teeth;
        // Each tooth takes 45 degrees: root from -22.5 to about -10, tip from -6.75 to +6.75, root
        // again from about 10 to 22.5. cairo_arc draws a line from the current point to its start,
        // and those lines form the sloping flanks.
        cairo_arc(cr, cx, cy, inner, a - half, a - half * 0.45);
        cairo_arc(cr, cx, cy, outer, a - half * 0.3, a + half * 0.3);
        cairo_arc(cr, cx, cy, inner, a + half * 0.45, a + half);
    }
    cairo_close_path(cr);
    shapes::circle(cr, cx, cy, s * 0.15);
    // The axle circle lies inside the toothed outline, so even-odd counts two crossings there and
    // leaves a hole, whichever way the circle runs.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    shapes::fillVertical(cr, cy - outer, cy + outer, Rgba{0.95, 0.96, 1, 1}, Rgba{0.62, 0.66, 0.75, 1}, true);
    shapes::stroke(cr, kInk, s * 0.04);
}

void IconPainter::arrow(cairo_t* cr, double cx, double cy, double s, double angle) const {
    // The points below are relative to the origin, so the rotation turns the arrow about the
    // icon's centre. The transform is not undone here; calling this from another icon would need a
    // save around it.
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    const double pts[][2] = {{0.42, 0}, {0.02, -0.36}, {0.02, -0.15}, {-0.40, -0.15},
                             {-0.40, 0.15}, {0.02, 0.15}, {0.02, 0.36}};
    for (std::size_t i = 0; i < std::size(pts); ++i) {
        i == 0 ? cairo_move_to(cr, pts[i][0] * s, pts[i][1] * s) : cairo_line_to(cr, pts[i][0] * s, pts[i][1] * s);
    }
    cairo_close_path(cr);
    kWhite.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, kInk, s * 0.05);
}

void IconPainter::share(cairo_t* cr, double cx, double cy, double s) const {
    // The left point stands in the middle of the list, so one polyline through the three gives
    // both links.
    const double p[3][2] = {{cx + s * 0.26, cy - s * 0.3}, {cx - s * 0.26, cy}, {cx + s * 0.26, cy + s * 0.3}};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, p[0][0], p[0][1]);
    cairo_line_to(cr, p[1][0], p[1][1]);
    cairo_line_to(cr, p[2][0], p[2][1]);
    // The wide dark line leaves a border of 0.04 s on each side of the white one. Stroking uses up
    // the path, so it is built again for the second pass.
    shapes::stroke(cr, kInk, s * 0.16);
    cairo_move_to(cr, p[0][0], p[0][1]);
    cairo_line_to(cr, p[1][0], p[1][1]);
    cairo_line_to(cr, p[2][0], p[2][1]);
    shapes::stroke(cr, kWhite, s * 0.08);
    // The dots come after the links and hide their ends and the corner.
    for (const auto& q : p) {
        shapes::circle(cr, q[0], q[1], s * 0.15);
        Rgba{0.2, 0.75, 0.95, 1}.setSource(cr);
        cairo_fill_preserve(cr);
        shapes::stroke(cr, kInk, s * 0.04);
    }
}

void IconPainter::globe(cairo_t* cr, double cx, double cy, double s) const {
    const double r = s * 0.44;
    shapes::circle(cr, cx, cy, r);
    shapes::fillRadial(cr, cx - r * 0.3, cy - r * 0.3, r * 1.5, Rgba{0.55, 0.85, 1, 1}, Rgba{0.1, 0.45, 0.85, 1}, true);
    shapes::stroke(cr, kInk, s * 0.04);
    cairo_set_line_width(cr, s * 0.03);
    kWhite.setSource(cr);
    // Meridians are circles squeezed sideways: 0.45 gives an ellipse and 0 an almost straight
    // vertical line.
    for (double k : {0.45, 0.0}) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        // A scale of exactly 0 cannot be inverted and would put the cairo context into an error
        // state, hence 0.02.
        cairo_scale(cr, k == 0 ? 0.02 : k, 1);
        shapes::circle(cr, 0, 0, r);
        cairo_restore(cr);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, cx - r, cy);
    cairo_line_to(cr, cx + r, cy);
    for (double dy : {-0.5, 0.5}) {
        const double y = cy + dy * r;
        // Half the chord at that height, so the parallels end on the rim: for dy = 0.5 it is
        // sqrt(0.75), about 0.87 r.
        const double half = r * std::sqrt(1 - dy * dy);
        cairo_move_to(cr, cx - half, y);
        cairo_line_to(cr, cx + half, y);
    }
    cairo_stroke(cr);
}

void IconPainter::info(cairo_t* cr, double cx, double cy, double s) const {
    shapes::circle(cr, cx, cy, s * 0.44);
    shapes::fillVertical(cr, cy - s * 0.44, cy + s * 0.44, Rgba{0.4, 0.75, 1, 1}, Rgba{0.1, 0.4, 0.8, 1}, true);
    shapes::stroke(cr, kWhite, s * 0.05);
    shapes::circle(cr, cx, cy - s * 0.2, s * 0.06);
    kWhite.setSource(cr);
    cairo_fill(cr);
    // The stem is still filled white, since cairo_fill clears the path but keeps the source.
    shapes::roundedRect(cr, cx - s * 0.055, cy - s * 0.08, s * 0.11, s * 0.32, s * 0.03);
    cairo_fill(cr);
}

// The cone keeps to the left, up to 0.02 s past the centre, so either the waves or the cross fit
// on the right within the same frame.
void IconPainter::speaker(cairo_t* cr, double cx, double cy, double s, bool on) const {
    cairo_move_to(cr, cx - s * 0.40, cy - s * 0.12);
    cairo_line_to(cr, cx - s * 0.22, cy - s * 0.12);
    cairo_line_to(cr, cx + s * 0.02, cy - s * 0.34);
    cairo_line_to(cr, cx + s * 0.02, cy + s * 0.34);
    cairo_line_to(cr, cx - s * 0.22, cy + s * 0.12);
    cairo_line_to(cr, cx - s * 0.40, cy + s * 0.12);
    cairo_close_path(cr);
    kWhite.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, kInk, s * 0.04);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (on) {
        for (double r : {0.16, 0.30}) {
            cairo_new_sub_path(cr);
            // Angles from -0.8 to 0.8 radians open to the right, evenly above and below the axis.
            // The outer wave reaches 0.06 + 0.30 plus half the line width, just under 0.4 s.
            cairo_arc(cr, cx + s * 0.06, cy, s * r, -0.8, 0.8);
            shapes::stroke(cr, kWhite, s * 0.07);
        }
    } else {
        const Rgba red{0.9, 0.15, 0.15, 1};
        cairo_move_to(cr, cx + s * 0.14, cy - s * 0.16);
        cairo_line_to(cr, cx + s * 0.42, cy + s * 0.16);
        cairo_move_to(cr, cx + s * 0.42, cy - s * 0.16);
        cairo_line_to(cr, cx + s * 0.14, cy + s * 0.16);
        shapes::stroke(cr, red, s * 0.08);
    }
}

void IconPainter::wechat(cairo_t* cr, double cx, double cy, double s) const {
    shapes::roundedRect(cr, cx - s * 0.46, cy - s * 0.46, s * 0.92, s * 0.92, s * 0.2);
    Rgba{0.12, 0.73, 0.24, 1}.setSource(cr);
    cairo_fill(cr);
    // A unit circle scaled to the two radii, with the scale undone before the stroke. The outline
    // has the tile's green, so the second bubble cuts a visible gap into the first.
    auto bubble = [&](double x, double y, double rx, double ry) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, rx, ry);
        shapes::circle(cr, 0, 0, 1);
        cairo_restore(cr);
        kWhite.setSource(cr);
        cairo_fill_preserve(cr);
        shapes::stroke(cr, Rgba{0.12, 0.73, 0.24, 1}, s * 0.03);
    };
    bubble(cx - s * 0.08, cy - s * 0.06, s * 0.26, s * 0.21);
    bubble(cx + s * 0.13, cy + s * 0.12, s * 0.21, s * 0.17);
    Rgba{0.12, 0.73, 0.24, 1}.setSource(cr);
    // The eyes share the colour set above and sit almost evenly about the first bubble's centre at
    // -0.08 s.
    for (double dx : {-0.17, 0.0}) {
        shapes::circle(cr, cx + s * dx, cy - s * 0.1, s * 0.035);
        cairo_fill(cr);
    }
}

void IconPainter::moments(cairo_t* cr, double cx, double cy, double s) const {
    shapes::roundedRect(cr, cx - s * 0.46, cy - s * 0.46, s * 0.92, s * 0.92, s * 0.2);
    kWhite.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, Rgba{0.8, 0.8, 0.8, 1}, s * 0.02);
    const Rgba blades[] = {{0.95, 0.3, 0.25, 1}, {1, 0.7, 0.1, 1}, {0.55, 0.8, 0.2, 1},
                           {0.1, 0.7, 0.6, 1},   {0.2, 0.5, 0.95, 1}, {0.6, 0.35, 0.85, 1}};
    // Six wedges of 60 degrees, starting at the right and going clockwise. The loop count has to
    // match the number of colours.
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        // Starting from the centre makes the arc add one straight edge, and closing the path adds
        // the other.
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, s * 0.34, a, a + M_PI / 3);
        cairo_close_path(cr);
        blades[i].setSource(cr);
        cairo_fill(cr);
    }
    // A white disc over the point where the wedges meet turns the pie into a ring.
    shapes::circle(cr, cx, cy, s * 0.12);
    kWhite.setSource(cr);
    cairo_fill(cr);
}

void IconPainter::weibo(cairo_t* cr, double cx, double cy, double s) const {
    shapes::roundedRect(cr, cx - s * 0.46, cy - s * 0.46, s * 0.92, s * 0.92, s * 0.2);
    Rgba{0.9, 0.16, 0.18, 1}.setSource(cr);
    cairo_fill(cr);
    // The eye is stacked from back to front: a white ellipse 0.3 s by about 0.22 s in half-axes,
    // then the dark pupil, then a small white glint on it.
    cairo_save(cr);
    cairo_translate(cr, cx - s * 0.04, cy + s * 0.06);
    cairo_scale(cr, 1, 0.72);
    shapes::circle(cr, 0, 0, s * 0.3);
    cairo_restore(cr);
    kWhite.setSource(cr);
    cairo_fill(cr);
    shapes::circle(cr, cx - s * 0.06, cy + s * 0.08, s * 0.12);
    kInk.setSource(cr);
    cairo_fill(cr);
    shapes::circle(cr, cx - s * 0.02, cy + s * 0.05, s * 0.035);
    kWhite.setSource(cr);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_sub_path(cr);
    // A quarter circle from straight up to straight right, since angles grow clockwise on screen.
    cairo_arc(cr, cx + s * 0.1, cy - s * 0.12, s * 0.22, -M_PI / 2, 0);
    shapes::stroke(cr, Rgba{1, 0.75, 0.1, 1}, s * 0.06);
}

void IconPainter::trophy(cairo_t* cr, double cx, double cy, double s) const {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int side : {-1, 1}) {
        cairo_new_sub_path(cr);
        // cairo_arc runs towards growing angles: 90 to 270 degrees passes through the left for the
        // left handle, and -90 to 90 through the right for the other.
        cairo_arc(cr, cx + side * s * 0.27, cy - s * 0.16, s * 0.13, side < 0 ? M_PI / 2 : -M_PI / 2,
                  side < 0 ? 3 * M_PI / 2 : M_PI / 2);
        shapes::stroke(cr, kGoldDark, s * 0.09);
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + side * s * 0.27, cy - s * 0.16, s * 0.13, side < 0 ? M_PI / 2 : -M_PI / 2,
                  side < 0 ? 3 * M_PI / 2 : M_PI / 2);
        // The gold line is half as wide as the dark one beneath it, so about 0.02 s of dark shows
        // along each edge.
        shapes::stroke(cr, kGold, s * 0.045);
    }
    // The outline runs clockwise from the upper left corner through cup, stem and foot. It is
    // painted over the handles, hiding them where they overlap.
    cairo_move_to(cr, cx - s * 0.3, cy - s * 0.38);
    cairo_line_to(cr, cx + s * 0.3, cy - s * 0.38);
    cairo_curve_to(cr, cx + s * 0.3, cy + s * 0.02, cx + s * 0.12, cy + s * 0.1, cx + s * 0.06, cy + s * 0.12);
    cairo_line_to(cr, cx + s * 0.06, cy + s * 0.26);
    cairo_line_to(cr, cx + s * 0.22, cy + s * 0.34);
    cairo_line_to(cr, cx + s * 0.22, cy + s * 0.44);
    cairo_line_to(cr, cx - s * 0.22, cy + s * 0.44);
    cairo_line_to(cr, cx - s * 0.22, cy + s * 0.34);
    cairo_line_to(cr, cx - s * 0.06, cy + s * 0.26);
    cairo_line_to(cr, cx - s * 0.06, cy + s * 0.12);
    // Mirrors the curve on the right. As it is travelled upwards, its two control points come in
    // the opposite order, and both have to change together to keep the cup symmetrical.
    cairo_curve_to(cr, cx - s * 0.12, cy + s * 0.1, cx - s * 0.3, cy + s * 0.02, cx - s * 0.3, cy - s * 0.38);
    cairo_close_path(cr);
    shapes::fillVertical(cr, cy - s * 0.4, cy + s * 0.44, Rgba{1, 0.95, 0.5, 1}, Rgba{0.9, 0.6, 0.05, 1}, true);
    shapes::stroke(cr, kGoldDark, s * 0.04);
    shapes::star(cr, cx, cy - s * 0.16, s * 0.12, s * 0.05, 5);
    kWhite.setSource(cr);
    cairo_fill(cr);
}

void IconPainter::spinner(cairo_t* cr, double cx, double cy, double s) const {
    const Rgba body{0.95, 0.35, 0.2, 1};
    for (int i = 0; i < 3; ++i) {
        // Puts the lobes at -90, 30 and 150 degrees, so the first one points up.
        const double a = -M_PI / 2 + i * 2 * M_PI / 3;
        shapes::circle(cr, cx + std::cos(a) * s * 0.27, cy + std::sin(a) * s * 0.27, s * 0.19);
    }
    shapes::circle(cr, cx, cy, s * 0.17);
    // The hub overlaps each lobe, as 0.17 + 0.19 is more than the distance of 0.27. The winding
    // rule fills those overlaps, where even-odd would leave holes, and the four circles become one
    // body.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    body.setSource(cr);
    cairo_fill(cr);
    // The outlines are added after the common fill, which would otherwise cover their inner
    // halves. The grey disc then marks each lobe's centre.
    for (int i = 0; i < 3; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / 3;
        shapes::circle(cr, cx + std::cos(a) * s * 0.27, cy + std::sin(a) * s * 0.27, s * 0.19);
        shapes::stroke(cr, body.darker(0.5), s * 0.035);
        shapes::circle(cr, cx + std::cos(a) * s * 0.27, cy + std::sin(a) * s * 0.27, s * 0.09);
        Rgba{0.85, 0.87, 0.9, 1}.setSource(cr);
        cairo_fill(cr);
    }
    // Painted last so that it lies over the lobe outlines that run into the hub.
    shapes::circle(cr, cx, cy, s * 0.1);
    kGold.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, kGoldDark, s * 0.03);
}

void IconPainter::cart(cairo_t* cr, double cx, double cy, double s) const {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Handle, sloping post and lower rail form one open line. The basket follows and lies over the
    // post.
    cairo_move_to(cr, cx - s * 0.44, cy - s * 0.3);
    cairo_line_to(cr, cx - s * 0.3, cy - s * 0.3);
    cairo_line_to(cr, cx - s * 0.18, cy + s * 0.18);
    cairo_line_to(cr, cx + s * 0.34, cy + s * 0.18);
    shapes::stroke(cr, kWhite, s * 0.07);
    cairo_move_to(cr, cx - s * 0.26, cy - s * 0.2);
    cairo_line_to(cr, cx + s * 0.44, cy - s * 0.2);
    cairo_line_to(cr, cx + s * 0.36, cy + s * 0.1);
    cairo_line_to(cr, cx - s * 0.19, cy + s * 0.1);
    cairo_close_path(cr);
    Rgba{0.3, 0.85, 0.95, 1}.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, kWhite, s * 0.04);
    // The wheels are centred under the rail: it runs from -0.18 to 0.34 and they stand at -0.12
    // and 0.28, both with their middle at 0.08.
    for (double dx : {-0.12, 0.28}) {
        shapes::circle(cr, cx + s * dx, cy + s * 0.32, s * 0.08);
        kWhite.setSource(cr);
        cairo_fill(cr);
    }
}

void IconPainter::lock(cairo_t* cr, double cx, double cy, double s, bool open) const {
    const Rgba metal = open ? kGold : Rgba{0.78, 0.8, 0.85, 1};
    // an open lock has its shackle lifted, the left leg out of the body
    const double top = open ? cy - s * 0.27 : cy - s * 0.12;
    // For s = 100 and a body starting at -4, the closed left leg runs down to 0, inside the body.
    // Open, the arch centre rises from -12 to -27 and the leg stops at -21, clear of the body.
    const double leftEnd = open ? top + s * 0.06 : cy;
    // Kept as a lambda because the path is needed twice, for the dark edge and for the metal, and
    // each stroke uses it up.
    auto shackle = [&] {
        cairo_move_to(cr, cx - s * 0.2, leftEnd);
        cairo_line_to(cr, cx - s * 0.2, top);
        // From M_PI to 2 * M_PI the arc passes over the top, as y runs downward. It joins the left
        // leg to the right one, which ends inside the body in both states.
        cairo_arc(cr, cx, top, s * 0.2, M_PI, 2 * M_PI);
        cairo_line_to(cr, cx + s * 0.2, cy);
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    shackle();
    shapes::stroke(cr, kInk, s * 0.13);
    shackle();
    shapes::stroke(cr, metal.lighter(0.3), s * 0.07);
    // Drawn after the shackle to hide the leg ends that reach into it.
    shapes::roundedRect(cr, cx - s * 0.32, cy - s * 0.04, s * 0.64, s * 0.46, s * 0.08);
    shapes::fillVertical(cr, cy - s * 0.04, cy + s * 0.42, metal.lighter(0.35), metal.darker(0.25), true);
    shapes::stroke(cr, kInk, s * 0.045);
    shapes::circle(cr, cx, cy + s * 0.14, s * 0.07);
    kInk.setSource(cr);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - s * 0.025, cy + s * 0.14, s * 0.05, s * 0.14);
    cairo_fill(cr);
}

void IconPainter::video(cairo_t* cr, double cx, double cy, double s) const {
    shapes::roundedRect(cr, cx - s * 0.44, cy - s * 0.32, s * 0.88, s * 0.64, s * 0.14);
    kWhite.setSource(cr);
    cairo_fill_preserve(cr);
    shapes::stroke(cr, kInk, s * 0.04);
    // The triangle's points average to about -0.01 s in x, so it looks centred although its tip
    // reaches farther than its back edge.
    cairo_move_to(cr, cx - s * 0.12, cy - s * 0.18);
    cairo_line_to(cr, cx + s * 0.2, cy);
    cairo_line_to(cr, cx - s * 0.12, cy + s * 0.18);
    cairo_close_path(cr);
    Rgba{0.9, 0.2, 0.2, 1}.setSource(cr);
    cairo_fill(cr);
}

void IconPainter::check(cairo_t* cr, double cx, double cy, double s) const {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - s * 0.34, cy);
    cairo_line_to(cr, cx - s * 0.08, cy + s * 0.26);
    cairo_line_to(cr, cx + s * 0.36, cy - s * 0.28);
    // The dark stroke is 0.2 s wide and the green one 0.11 s, leaving a rim of 0.045 s. The round
    // caps set above shape the ends of both.
    shapes::stroke(cr, kInk, s * 0.2);
    cairo_move_to(cr, cx - s * 0.34, cy);
    cairo_line_to(cr, cx - s * 0.08, cy + s * 0.26);
    cairo_line_to(cr, cx + s * 0.36, cy - s * 0.28);
    shapes::stroke(cr, Rgba{0.3, 0.9, 0.35, 1}, s * 0.11);
}

void IconPainter::starIcon(cairo_t* cr, double cx, double cy, double s) const {
    // A five-pointed star reaches farther up than down: for s = 100, 48 against about 39. Moving
    // it down by 3 gives 45 and 42, which looks centred.
    shapes::star(cr, cx, cy + s * 0.03, s * 0.48, s * 0.2, 5);
    shapes::fillVertical(cr, cy - s * 0.45, cy + s * 0.45, Rgba{1, 0.97, 0.6, 1}, Rgba{1, 0.65, 0.0, 1}, true);
    shapes::stroke(cr, kGoldDark, s * 0.04);
}

}  // namespace resgen
