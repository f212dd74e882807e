/*
 * Turns one JSON description of a picture into Cairo drawing on a canvas. `paint` reads "kind" and
 * hands the canvas to one painter, which takes its sizes from the canvas in pixels, y pointing
 * down, and lays shapes, icons and words from back to front. Paths link the steps: a shape helper
 * leaves a path, and a fill or stroke uses it up unless a trailing `true` keeps it for the next
 * one. Values missing from the JSON fall back to defaults in the painters, while an unknown kind,
 * or a variant a painter insists on, ends in `Params::fail`.
 */
#include "PicturePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Shapes.h"

namespace resgen {

namespace {

// Channels run from 0 to 1 with alpha last, as Cairo takes them.
const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk{0.08, 0.10, 0.20, 1};
const Rgba kNavy{0.18, 0.23, 0.44, 1};
const Rgba kGold{1.0, 0.72, 0.1, 1};
const Rgba kClear{0, 0, 0, 0};

// A small fixed-seed generator, so scattered details land in the same place on every run.
class Lcg {
public:
    // The seed is the whole starting state. `background` and `speedLines` each build their own
    // generator, so a change to the draws of one can't move details in the other.
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    // Gives a value from 0 up to but not including 1. The low 8 bits are dropped because they
    // repeat soonest in a generator of this form; the 24 bits left are divided by 2^24. Seed 7
    // steps to state 1025555898, which shifts to 4006077 and gives about 0.239.
    double next() {
        // Unsigned arithmetic wraps at 2^32, and that wrap is the generator's modulus; a signed
        // type would overflow here.
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24);
    }
    // Uses exactly one draw, so the order and number of calls in a loop are part of the picture.
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }

private:
    std::uint32_t state_;
};

// Reads a list as x, y, width, height. A list of any other length, an empty one included, gives
// `fallback` instead of an error.
Box boxFrom(const std::vector<double>& v, const Box& fallback) {
    if (v.size() != 4) return fallback;
    return Box{v[0], v[1], v[2], v[3]};
}

}  // namespace

// Gathers the text keys that the painters share. `maxSize` is only the default: a "textSize" in
// the manifest wins over it. Callers that need a different look change the returned copy before
// drawing.
TextStyle PicturePainter::textStyle(const Params& p, double maxSize) const {
    TextStyle style;
    style.fill = p.color("textColor", kWhite);
    style.outline = p.color("textOutline", kInk.withAlpha(0.85));
    style.maxSize = p.number("textSize", maxSize);
    style.bold = !p.flag("textRegular", false);
    // The field's own initial value serves as the fallback, so the default ratio stays defined in
    // TextStyle alone.
    style.outlineRatio = p.number("textOutlineRatio", style.outlineRatio);
    style.singleLine = p.flag("singleLine", true);
    return style;
}

// Matches "kind" exactly. Only the painters that look up words per language receive `lang`; the
// others draw the same picture for every language. An absent "kind" reads as an empty string and
// so reaches the failure at the end.
void PicturePainter::paint(Canvas& c, const Params& p, const Language* lang) const {
    const std::string kind = p.string("kind");
    if (kind == "background") background(c, p);
    else if (kind == "fill") fill(c, p);
    else if (kind == "tab") tab(c, p, lang);
    else if (kind == "button") button(c, p, lang);
    else if (kind == "iconButton") iconButton(c, p, lang);
    else if (kind == "icon") icon(c, p);
    else if (kind == "digits") digits(c, p);
    else if (kind == "panel") panel(c, p, lang);
    else if (kind == "disc") disc(c, p);
    else if (kind == "bubble") bubble(c);
    else if (kind == "ray") ray(c, p);
    else if (kind == "speedLines") speedLines(c);
    else if (kind == "slot") slot(c, p);
    else if (kind == "handle") handle(c, p);
    else if (kind == "separator") separator(c);
    else if (kind == "drawer") drawer(c);
    else if (kind == "grid") grid(c, p);
    else if (kind == "text") textPicture(c, p, lang);
    else if (kind == "appIcon") appIcon(c);
    else if (kind == "shopItem") shopItem(c, p, lang);
    else if (kind == "language") languageEntry(c, p);
    else if (kind == "about") about(c, p);
    else if (kind == "burst") burst(c, p, lang);
    else if (kind == "spark") spark(c, p);
    else if (kind == "aura") aura(c, p);
    else if (kind == "hand") hand(c);
    else p.fail("unknown kind \"" + kind + "\"");
}

// Fits the spinner to the shorter side and starts at the top left corner, so on a canvas that
// isn't square the spare strip lies to the right or at the bottom.
void PicturePainter::paintSpinner(Canvas& c, const SpinnerLook& look) const {
    spinners_.draw(c.cr(), 0, 0, std::min(c.width(), c.height()), look);
}

// Paints back to front: sky gradient, rays, glow, rings, stars, then the two dark bands. The bands
// come last so that they also dim the stars beneath them.
void PicturePainter::background(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    p.color("top", Rgba{0.09, 0.06, 0.23, 1}).addStop(sky, 0);
    p.color("middle", Rgba{0.16, 0.19, 0.45, 1}).addStop(sky, 0.5);
    p.color("bottom", Rgba{0.06, 0.30, 0.46, 1}).addStop(sky, 1);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    // The context took its own reference when the pattern was set as source, so this one must be
    // dropped or the pattern leaks.
    cairo_pattern_destroy(sky);

    const double cx = w / 2;
    const double cy = h / 2;
    // soft rays and rings round the place of the main spinner
    for (int i = 0; i < 16; ++i) {
        // Wedges start every 22.5 degrees and are 11.25 wide, so rays and gaps alternate evenly: i
        // = 1 covers 22.5 to 33.75 and the next begins at 45. The radius `h` reaches the corners
        // as long as the width is at most about 1.7 times the height.
        const double a = i * M_PI / 8;
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, h, a, a + M_PI / 16);
        cairo_close_path(cr);
    }
    // The sixteen wedges were gathered into one path, so a single fill gives them the same faint
    // white.
    Rgba{1, 1, 1, 0.035}.setSource(cr);
    cairo_fill(cr);
    shapes::glow(cr, cx, cy, w * 0.42, 1.5, p.color("glow", Rgba{0.45, 0.70, 1.0, 0.40}));
    // Ring radii are fixed pixels and don't follow the canvas size. The alpha falls slightly
    // outward, from about 0.068 at 240 to 0.065 at 370.
    for (double r : {240.0, 300.0, 370.0}) {
        shapes::circle(cr, cx, cy, r);
        shapes::stroke(cr, Rgba{1, 1, 1, 0.06 + 20 / r * 0.1}, 3);
    }
    // Each star takes four draws in the order x, y, radius, alpha. Adding or moving a draw shifts
    // every star after it, although the result still repeats from run to run.
    Lcg lcg(7);
    for (int i = 0; i < 120; ++i) {
        const double x = lcg.range(0, w);
        const double y = lcg.range(0, h);
        const double r = lcg.range(0.8, 2.6);
        shapes::circle(cr, x, y, r);
        Rgba{1, 1, 1, lcg.range(0.25, 0.8)}.setSource(cr);
        cairo_fill(cr);
    }
    // darker bands where the function menu and the card slots sit, for contrast
    cairo_rectangle(cr, 0, 0, w, 140);
    // The gradient covers the same 140 pixels as the rectangle, so the shade reaches zero at the
    // band's inner edge and leaves no visible seam. The bottom band does the same over its 260
    // pixels.
    shapes::fillVertical(cr, 0, 140, Rgba{0, 0, 0, 0.45}, Rgba{0, 0, 0, 0});
    cairo_rectangle(cr, 0, h - 260, w, 260);
    shapes::fillVertical(cr, h - 260, h, Rgba{0, 0, 0, 0}, Rgba{0, 0, 0, 0.5});
}

// Covers the whole canvas with one colour, white unless "color" says otherwise.
void PicturePainter::fill(Canvas& c, const Params& p) const {
    cairo_rectangle(c.cr(), 0, 0, c.width(), c.height());
    p.color("color", kWhite).setSource(c.cr());
    cairo_fill(c.cr());
}

// Stacks the icon over the label. At a height of 100 the icon is centred on 38 with size 48, so it
// spans 14 to 62, and the label box runs from 64 to 96.
void PicturePainter::tab(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const bool active = p.flag("active");
    // An active tab reads only "activeColor" and an inactive one only "color", so setting "color"
    // alone leaves the active tab orange.
    const Rgba base = active ? p.color("activeColor", Rgba{1.0, 0.62, 0.15, 1}) : p.color("color", kNavy);
    shapes::plate(cr, 2, 2, w - 4, h - 4, 16, base);
    if (active) {
        shapes::roundedRect(cr, 3, 3, w - 6, h - 6, 15);
        shapes::stroke(cr, kWhite, 3);
    }
    icons_.draw(cr, p.string("icon"), w / 2, h * 0.38, h * 0.48);
    TextStyle style = textStyle(p, h * 0.24);
    text_.draw(cr, p.text("label", lang), Box{6, h * 0.64, w - 12, h * 0.32}, style);
}

// Draws lip, plate, icon and words in that order. The state is settled first because the lip, the
// plate and the default text outline are all derived from the resulting `base`.
void PicturePainter::button(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const std::string state = p.string("state", "normal");
    const double alpha = p.number("alpha", 1);
    // Below full alpha the layers go to a temporary group that is faded once at the end. Fading
    // each layer by itself would let the lip show through the plate and the plate through the
    // icon.
    if (alpha < 1) cairo_push_group(cr);
    Rgba base = p.color("color", Rgba{0.26, 0.63, 0.28, 1});
    double dy = 0;
    // A pressed button keeps its hue, darkened, and moves plate, icon and words down by 3. A
    // disabled one drops the manifest's colour for a fixed grey and stays in place.
    if (state == "pressed") {
        base = base.darker(0.22);
        dy = 3;
    } else if (state == "disabled") {
        base = Rgba{0.55, 0.57, 0.62, 1};
    } else if (state != "normal") {
        p.fail("state must be normal, pressed or disabled");
    }
    // a darker lip under the plate reads as depth; a pressed button sinks onto it
    shapes::roundedRect(cr, 1, 5, w - 2, h - 6, h * 0.3);
    // With a height of 100 the lip spans 5 to 99. The plate spans 1 to 94 when normal, leaving 5
    // pixels of lip in view, and 4 to 97 when pressed, leaving 2.
    base.darker(0.55).setSource(cr);
    cairo_fill(cr);
    shapes::plate(cr, 1, 1 + dy, w - 2, h - 7, h * 0.3, base);

    const std::string words = p.text("text", lang);
    // A caption the game puts on as a label takes the place words would have.
    const bool wordsBeside = !words.empty() || p.flag("roomForCaption");
    const bool hasIcon = p.has("icon");
    const double pad = h * 0.14;
    // Without an icon the words start at the padding; with one, the start is moved past the icon
    // below.
    double textLeft = pad;
    if (hasIcon) {
        // The 7 pixels taken off the height are those the plate leaves for the lip. At a height of
        // 107 with words, the icon is 60 wide and centred at 53.5, and the words start near 90.
        // With no words and no room asked for, it grows to 70 and sits in the middle.
        const double size = (h - 7) * (wordsBeside ? 0.6 : 0.7);
        const double ix = wordsBeside ? pad + size / 2 + h * 0.08 : w / 2;
        icons_.draw(cr, p.string("icon"), ix, 1 + dy + (h - 7) / 2, size);
        textLeft = ix + size / 2 + h * 0.06;
    }
    if (!words.empty()) {
        TextStyle style = textStyle(p, (h - 7) * 0.5);
        // Replaces the ink default of `textStyle` with a shade of the plate after its state
        // change, so the outline suits pressed and disabled buttons too. "textOutline" still wins.
        style.outline = p.color("textOutline", base.darker(0.6));
        text_.draw(cr, words, Box{textLeft, 1 + dy + pad * 0.6, w - textLeft - pad, h - 7 - pad * 1.2}, style);
    }
    // Must test the same condition as the push above, since each pushed group needs exactly one
    // pop.
    if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
}

// Draws a round button or, for any "shape" other than "circle", a rounded plate. Only the state
// "pressed" has an effect; other values draw the normal look, whereas `button` rejects unknown
// ones.
void PicturePainter::iconButton(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    Rgba base = p.color("color", kNavy);
    if (p.string("state", "normal") == "pressed") base = base.darker(0.22);
    const std::string label = p.text("label", lang);
    const bool labelBelow = !label.empty() || p.flag("roomForCaption");
    if (p.string("shape", "circle") == "circle") {
        const double r = std::min(w, h) / 2 - 2;
        shapes::circle(cr, w / 2, h / 2, r);
        // The gradient's centre lies up and to the left of the button's, which puts the light on
        // that side and makes the disc look domed.
        shapes::fillRadial(cr, w / 2 - r * 0.3, h / 2 - r * 0.4, r * 1.5, base.lighter(0.4), base.darker(0.2), true);
        shapes::stroke(cr, kWhite, std::max(2.0, r * 0.08));
    } else {
        shapes::plate(cr, 2, 2, w - 4, h - 4, std::min(w, h) * 0.22, base);
    }
    // "iconScale" replaces either default size but not the position. On a 100 by 100 canvas with a
    // label, the icon is 50 high and centred on 40, so it ends at 65, just above the label box at
    // 68.
    const double iconSize = std::min(w, h) * p.number("iconScale", labelBelow ? 0.5 : 0.62);
    const double iconY = labelBelow ? h * 0.4 : h / 2;
    icons_.draw(cr, p.string("icon"), w / 2, iconY, iconSize);
    if (!label.empty()) {
        text_.draw(cr, label, Box{w * 0.08, h * 0.68, w * 0.84, h * 0.26}, textStyle(p, h * 0.2));
    }
}

// On a 100 by 100 canvas, "iconSize" 160 with "dy" 40 centres the icon at y = 90. It would span 10
// to 170, and the canvas cuts it off at 100.
void PicturePainter::icon(Canvas& c, const Params& p) const {
    // An icon may be drawn larger than its picture and off centre by `dy`, so that a picture
    // keeps only the part of the icon it shows (an armature's moving parts stay small to draw).
    const double size = p.number("iconSize", std::min(c.width(), c.height()));
    const double cy = c.height() / 2.0 + p.number("dy", 0);
    // The glow follows "iconSize" but not "scale", so "scale" resizes the icon within an unchanged
    // glow.
    if (p.has("glow")) shapes::glow(c.cr(), c.width() / 2.0, cy, size * 0.35, 1.4, p.color("glow"));
    icons_.draw(c.cr(), p.string("icon"), c.width() / 2.0, cy, size * p.number("scale", 1));
}

// Draws a strip of glyphs, each centred in its own cell, from which rectangles can be cut. It
// collects the cells, searches for a common size, then outlines and fills all glyphs as one path.
void PicturePainter::digits(Canvas& c, const Params& p) const {
    struct Cell {
        double x, w;
        std::string text;
    };
    // "cells" and "digits" may both be present; their cells then share one strip, one size and one
    // baseline.
    std::vector<Cell> cells;
    for (const Params& cell : p.children("cells")) {
        cells.push_back({cell.number("x"), cell.number("w"), cell.string("text")});
    }
    if (p.has("digits")) {
        const Params run = p.child("digits");
        for (int d = 0; d <= 9; ++d) {
            // Digit d owns the cell from x + d * pitch, one pitch wide: with x 0 and pitch 30, the
            // 7 lies between 210 and 240.
            cells.push_back({run.number("x") + d * run.number("pitch"), run.number("pitch"), std::to_string(d)});
        }
    }
    if (cells.empty()) p.fail("has neither \"cells\" nor \"digits\"");

    cairo_t* cr = c.cr();
    const double h = c.height();
    const Rgba top = p.color("fill", Rgba{1, 0.93, 0.45, 1});
    // Without "fill2" both ends of the gradient are equal and the digits come out in one flat
    // colour.
    const Rgba bottom = p.color("fill2", top);
    const Rgba outline = p.color("outline", Rgba{0.35, 0.2, 0.0, 1});
    const double outlineRatio = p.number("outlineRatio", 0.09);
    // The face picked for "0" is used for every cell, including cells whose text isn't a digit.
    cairo_set_font_face(cr, fonts_.faceFor("0"));
    // Narrower glyphs than the face's ("condense" below 1) let tall digits fill narrow cells.
    const double condense = p.number("condense", 1);
    // Only the horizontal scale is condensed, so the height still follows `s`: size 40 at 0.8
    // gives glyphs scaled 32 across and 40 up.
    const auto setSize = [cr, condense](double s) {
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, s * condense, s);
        cairo_set_font_matrix(cr, &m);
    };
    // One size and one baseline for the whole strip, the largest at which every cell's glyphs,
    // outline included, stay inside the cell: a cut rectangle then never clips a neighbour.
    double size = p.number("fontSize", h);
    double baseline = 0;
    for (; size > 4; size -= 0.25) {
        setSize(size);
        cairo_text_extents_t zero;
        cairo_text_extents(cr, "0", &zero);
        // Centres the "0" vertically: at a height of 60 with a zero 30 high, the baseline is 45
        // and the digit spans 15 to 45. Rounding puts the feet of the digits on a whole pixel.
        baseline = std::round(h / 2 + zero.height / 2);
        // The outline is stroked at twice this width centred on the glyph's edge, so it sticks out
        // by `o` on each side.
        const double o = size * outlineRatio;
        bool fits = true;
        for (const Cell& cell : cells) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, cell.text.c_str(), &e);
            // `y_bearing` is measured from the baseline and negative above it, so baseline +
            // `y_bearing` is the glyph's top. The tests leave 2 pixels spare across and 1 at the
            // top and bottom. At size 40 and ratio 0.09, `o` is 3.6, so a glyph 20 wide needs a
            // cell of at least 29.2.
            if (e.width + 2 * o > cell.w - 2 || baseline + e.y_bearing - o < 1 ||
                baseline + e.y_bearing + e.height + o > h - 1) {
                fits = false;
                break;
            }
        }
        if (fits) break;
    }
    // Needed when the search ran out: the font matrix then still holds the last size tried, one
    // step above `size`.
    setSize(size);
    for (const Cell& cell : cells) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, cell.text.c_str(), &e);
        // Subtracting the bearing centres the ink, not the glyph's origin. In a cell at 30 that is
        // 40 wide, a glyph 20 wide with bearing 2 starts at 38, and its ink covers 40 to 60.
        const double x = cell.x + (cell.w - e.width) / 2 - e.x_bearing;
        cairo_move_to(cr, x, baseline);
        cairo_text_path(cr, cell.text.c_str());
    }
    // Round joins keep the thick outline from growing spikes at the sharp corners of glyphs.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The outline goes first and keeps the path, then the fill covers its inner half. In the other
    // order the outline would eat into the digits and thin them.
    shapes::stroke(cr, outline, size * outlineRatio * 2, true);
    cairo_text_extents_t zero;
    cairo_text_extents(cr, "0", &zero);
    // The gradient is tied to the height of "0", so the shading lines up across all cells whatever
    // their text.
    shapes::fillVertical(cr, baseline - zero.height, baseline, top, bottom);
}

// Draws a bordered plate with optional inner line, gloss, icon and words, in that order, so the
// words end up on top.
void PicturePainter::panel(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const double bw = p.number("borderWidth", 4);
    const double radius = p.number("radius", std::min(w, h) * 0.12);
    const Rgba top = p.color("fill", Rgba{0.12, 0.15, 0.32, 0.96});
    const Rgba bottom = p.color("fill2", top);
    // A stroke is centred on its path, so the inset of half the border keeps it on the canvas:
    // with width 4 the path starts at 2 and the border covers 0 to 4.
    shapes::roundedRect(cr, bw / 2, bw / 2, w - bw, h - bw, radius);
    shapes::fillVertical(cr, 0, h, top, bottom, true);
    if (bw > 0) shapes::stroke(cr, p.color("border", kGold), bw, true);
    // Fill and stroke both kept the path, and with no border there is no stroke at all. Clearing
    // it here keeps the outer outline from being painted again with the next shape.
    cairo_new_path(cr);
    if (p.has("innerBorder")) {
        // The inner corners tighten with the inset. The clamp covers small radii: radius 5 with
        // border 4 would otherwise give -3.
        shapes::roundedRect(cr, bw * 2.2, bw * 2.2, w - bw * 4.4, h - bw * 4.4, std::max(0.0, radius - bw * 2));
        shapes::stroke(cr, p.color("innerBorder"), std::max(1.0, bw * 0.4));
    }
    if (p.flag("gloss")) {
        shapes::roundedRect(cr, bw * 1.5, bw * 1.5, w - bw * 3, (h - bw * 3) * 0.45, radius * 0.8);
        shapes::fillVertical(cr, 0, h * 0.5, Rgba{1, 1, 1, 0.25}, Rgba{1, 1, 1, 0.0});
    }
    if (p.has("icon")) {
        // "iconAt" holds centre x, centre y and size. Any other length puts the icon in the square
        // at the left end, at 70 % of the height.
        const std::vector<double> box = p.numbers("iconAt");
        const double ix = box.size() == 3 ? box[0] : h / 2;
        const double iy = box.size() == 3 ? box[1] : h / 2;
        const double is = box.size() == 3 ? box[2] : h * 0.7;
        icons_.draw(cr, p.string("icon"), ix, iy, is);
    }
    const std::string words = p.text("text", lang);
    if (!words.empty()) {
        // The default text size comes from the box actually used, so a "textBox" 50 high also
        // changes that default to 30.
        const Box box = boxFrom(p.numbers("textBox"), Box{bw * 3, bw * 2, w - bw * 6, h - bw * 4});
        text_.draw(cr, words, box, textStyle(p, box.h * 0.6));
    }
}

// The radius stops one pixel short of the shorter side's half, leaving room for the smoothed edge.
void PicturePainter::disc(Canvas& c, const Params& p) const {
    const double r = std::min(c.width(), c.height()) / 2.0 - 1;
    shapes::circle(c.cr(), c.width() / 2.0, c.height() / 2.0, r);
    p.color("color", kWhite).setSource(c.cr());
    cairo_fill(c.cr());
}

// The body is faint in the middle and denser towards the rim, so whatever lies behind the bubble
// stays visible through it.
void PicturePainter::bubble(Canvas& c) const {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0;
    const double cy = c.height() / 2.0;
    const double r = std::min(cx, cy) - 3;
    shapes::circle(cr, cx, cy, r);
    shapes::fillRadial(cr, cx, cy, r, Rgba{0.75, 0.92, 1, 0.12}, Rgba{0.55, 0.85, 1, 0.55}, true);
    shapes::stroke(cr, Rgba{1, 1, 1, 0.85}, 3);
    // Cairo stores path points already transformed, so the ellipse keeps its tilt and squash after
    // the restore. With r = 100 the highlight has half axes of 30 and 15.
    cairo_save(cr);
    cairo_translate(cr, cx - r * 0.42, cy - r * 0.5);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, 1, 0.5);
    shapes::circle(cr, 0, 0, r * 0.3);
    cairo_restore(cr);
    Rgba{1, 1, 1, 0.75}.setSource(cr);
    cairo_fill(cr);
    shapes::circle(cr, cx + r * 0.55, cy + r * 0.52, r * 0.07);
    Rgba{1, 1, 1, 0.6}.setSource(cr);
    cairo_fill(cr);
}

// Draws a beam that is 6 pixels wide at the left edge and opens to the full height at the right,
// fading out on the way. A thin white core over the first 80 % keeps its start bright.
void PicturePainter::ray(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const Rgba colour = p.color("color", Rgba{1, 0.95, 0.7, 1});
    cairo_move_to(cr, 0, h / 2 - 3);
    cairo_line_to(cr, w, 0);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h / 2 + 3);
    cairo_close_path(cr);
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, w, 0);
    // `withAlpha` sets the alpha outright, so only the red, green and blue of "color" matter here.
    colour.withAlpha(0.9).addStop(fade, 0);
    colour.withAlpha(0.35).addStop(fade, 0.6);
    colour.withAlpha(0).addStop(fade, 1);
    cairo_set_source(cr, fade);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
    cairo_move_to(cr, 0, h / 2 - 1.5);
    cairo_line_to(cr, w * 0.8, h / 2 - 0.5);
    cairo_line_to(cr, w * 0.8, h / 2 + 0.5);
    cairo_line_to(cr, 0, h / 2 + 1.5);
    cairo_close_path(cr);
    fade = cairo_pattern_create_linear(0, 0, w * 0.8, 0);
    kWhite.addStop(fade, 0);
    kWhite.withAlpha(0).addStop(fade, 1);
    cairo_set_source(cr, fade);
    cairo_fill(cr);
    cairo_pattern_destroy(fade);
}

// Scatters thin wedges round the centre, their points turned inward. No wedge starts nearer than
// 250 pixels, which leaves the middle of the screen clear.
void PicturePainter::speedLines(Canvas& c) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const double cx = w / 2;
    const double cy = h / 2;
    Lcg lcg(11);
    for (int i = 0; i < 90; ++i) {
        // Five draws are made per line, the last one for its alpha, and their order fixes the
        // picture.
        const double a = lcg.range(0, 2 * M_PI);
        const double r0 = lcg.range(250, 420);
        const double r1 = r0 + lcg.range(160, 420);
        // Half the wedge's angle in radians: 0.008 at an outer radius of 600 makes a base about
        // 9.6 pixels wide.
        const double spread = lcg.range(0.004, 0.012);
        cairo_move_to(cr, cx + std::cos(a) * r0, cy + std::sin(a) * r0);
        cairo_line_to(cr, cx + std::cos(a - spread) * r1, cy + std::sin(a - spread) * r1);
        cairo_line_to(cr, cx + std::cos(a + spread) * r1, cy + std::sin(a + spread) * r1);
        cairo_close_path(cr);
        (i % 3 == 0 ? Rgba{0.6, 0.95, 1, 1} : kWhite).withAlpha(lcg.range(0.18, 0.45)).setSource(cr);
        cairo_fill(cr);
    }
    // a cool tint at the edges, so the whole screen reads as "fast"
    cairo_pattern_t* edge = cairo_pattern_create_radial(cx, cy, w * 0.45, cx, cy, h * 0.62);
    // Both stops share one colour and differ only in alpha. On a 640 by 960 canvas the tint starts
    // at radius 288 and is full at about 595.
    Rgba{0.3, 0.8, 1, 0}.addStop(edge, 0);
    Rgba{0.3, 0.8, 1, 0.28}.addStop(edge, 1);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, edge);
    cairo_fill(cr);
    cairo_pattern_destroy(edge);
}

// Draws one of four looks for a slot; an absent or unknown "variant" fails instead of falling
// back.
void PicturePainter::slot(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const std::string variant = p.string("variant");
    if (variant == "empty") {
        shapes::roundedRect(cr, 3, 3, w - 6, h - 6, 18);
        shapes::fillVertical(cr, 0, h, Rgba{0.02, 0.05, 0.14, 0.9}, Rgba{0.10, 0.16, 0.34, 0.85}, true);
        shapes::stroke(cr, Rgba{0.55, 0.72, 1, 0.95}, 4);
        shapes::roundedRect(cr, 10, 10, w - 20, h - 20, 12);
        shapes::stroke(cr, Rgba{1, 1, 1, 0.12}, 2);
    } else if (variant == "highlight") {
        // Widening strokes under a thin bright one imitate a glow, and the middle stays unpainted.
        // The inset of 7 is half the widest stroke, so the glow ends exactly at the canvas edge.
        // Each stroke uses up its path, so the rectangle is built anew every time.
        for (double width : {14.0, 9.0}) {
            shapes::roundedRect(cr, 7, 7, w - 14, h - 14, 16);
            shapes::stroke(cr, Rgba{0.4, 1, 0.6, width > 10 ? 0.3 : 0.55}, width);
        }
        shapes::roundedRect(cr, 7, 7, w - 14, h - 14, 16);
        shapes::stroke(cr, Rgba{0.75, 1, 0.8, 1}, 4);
    } else if (variant == "locked") {
        shapes::plate(cr, 3, 3, w - 6, h - 6, 18, Rgba{0.36, 0.38, 0.46, 1});
        icons_.draw(cr, "lock", w / 2, h / 2, h * 0.58);
    } else if (variant == "unlockable") {
        shapes::glow(cr, w / 2, h / 2, h * 0.45, 1.6, Rgba{1, 0.85, 0.3, 0.6});
        shapes::plate(cr, 3, 3, w - 6, h - 6, 18, Rgba{0.95, 0.62, 0.12, 1});
        icons_.draw(cr, "unlock", w / 2, h / 2, h * 0.58);
        // Star positions are fractions of the canvas, while their radii of 8 and 3 are fixed
        // pixels.
        for (const auto& [sx, sy] : {std::pair{0.17, 0.25}, std::pair{0.84, 0.3}, std::pair{0.8, 0.78}}) {
            shapes::star(cr, w * sx, h * sy, 8, 3, 4);
            kWhite.setSource(cr);
            cairo_fill(cr);
        }
    } else {
        p.fail("variant must be empty, highlight, locked or unlockable");
    }
}

// Draws a pill with three chevrons. Any "direction" other than "up" points them down.
void PicturePainter::handle(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const bool up = p.string("direction", "up") == "up";
    // The radius equals half the height of the inset rectangle, which makes the ends full half
    // circles.
    shapes::roundedRect(cr, 2, 2, w - 4, h - 4, h / 2 - 2);
    shapes::fillVertical(cr, 0, h, Rgba{0.35, 0.45, 0.85, 0.95}, Rgba{0.18, 0.24, 0.52, 0.95}, true);
    shapes::stroke(cr, kWhite.withAlpha(0.9), 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double dy = h * 0.18;
    // The chevrons are 22 wide and 34 apart whatever the canvas width. Since y grows downward,
    // "up" puts the tip at the smaller y: at a height of 50 the tip is at 16 and the feet at 34.
    for (double x : {w / 2 - 34, w / 2 + 34, w / 2}) {
        cairo_move_to(cr, x - 11, h / 2 + (up ? dy : -dy));
        cairo_line_to(cr, x, h / 2 + (up ? -dy : dy));
        cairo_line_to(cr, x + 11, h / 2 + (up ? dy : -dy));
    }
    shapes::stroke(cr, kWhite, 4);
}

// Draws a gold line that fades towards both ends, with a shade under it. At a height of 20 the
// line covers 8 to 12 and the shade 12 to 20.
void PicturePainter::separator(Canvas& c) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    cairo_rectangle(cr, 0, h / 2 - 2, w, 4);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
    kGold.withAlpha(0.1).addStop(p, 0);
    kGold.lighter(0.4).addStop(p, 0.5);
    kGold.withAlpha(0.1).addStop(p, 1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0, h / 2 + 2, w, h / 2 - 2);
    Rgba{0, 0, 0, 0.35}.setSource(cr);
    cairo_fill(cr);
}

void PicturePainter::drawer(Canvas& c) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    cairo_rectangle(cr, 0, 0, w, h);
    shapes::fillVertical(cr, 0, h, Rgba{0.13, 0.16, 0.34, 1}, Rgba{0.05, 0.07, 0.16, 1});
    // Each stripe runs from the bottom edge up to the right by the full height. Starting at -h
    // fills the upper left corner, which stripes starting at 0 would leave bare.
    for (double x = -h; x < w; x += 48) {
        cairo_move_to(cr, x, h);
        cairo_line_to(cr, x + h, 0);
    }
    shapes::stroke(cr, Rgba{1, 1, 1, 0.03}, 14);
    // Drawn last so the bright bar along the top edge covers the stripe ends.
    cairo_rectangle(cr, 0, 0, w, 10);
    shapes::fillVertical(cr, 0, 10, Rgba{0.55, 0.65, 1, 0.9}, Rgba{0.2, 0.26, 0.55, 0.9});
}

// Draws numbered cell backgrounds, filled row by row from index 0, on an opaque gradient.
void PicturePainter::grid(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    cairo_rectangle(cr, 0, 0, w, h);
    shapes::fillVertical(cr, 0, h, Rgba{0.09, 0.12, 0.27, 1}, Rgba{0.05, 0.07, 0.18, 1});
    const int columns = static_cast<int>(p.number("columns", 5));
    const int count = static_cast<int>(p.number("count", 50));
    const double x0 = p.number("x0");
    const double dx = p.number("dx");
    const double y0 = p.number("y0");
    const double dy = p.number("dy");
    const std::vector<double> cell = p.numbers("cell");
    // Has to come before the loop, which reads both entries of `cell` and divides by `columns`.
    if (cell.size() != 2 || columns < 1) p.fail("needs \"cell\": [width, height] and \"columns\"");
    // Built by hand and not through `textStyle`, so the manifest's text keys have no effect on the
    // cell numbers.
    TextStyle number;
    number.fill = Rgba{1, 1, 1, 0.45};
    number.maxSize = 16;
    for (int i = 0; i < count; ++i) {
        // cell centres are given in the container's space (y up from its bottom edge)
        const double cx = x0 + dx * (i % columns);
        // Whole-number division gives the row. With 5 columns, i = 7 is column 2 of row 1; for h
        // 1000, y0 900 and dy -120 its centre is at 1000 - 780 = 220. A negative "dy" thus makes
        // rows run down the picture.
        const double cy = h - (y0 + dy * (i / columns));
        shapes::roundedRect(cr, cx - cell[0] / 2, cy - cell[1] / 2, cell[0], cell[1], 16);
        Rgba{1, 1, 1, 0.07}.setSource(cr);
        cairo_fill_preserve(cr);
        shapes::stroke(cr, Rgba{0.6, 0.7, 1, 0.35}, 2);
        // Numbers count from 1 and sit in the lower right corner, their box 4 pixels from both
        // cell edges.
        text_.draw(cr, std::to_string(i + 1),
                   Box{cx + cell[0] / 2 - 34, cy + cell[1] / 2 - 24, 30, 20}, number);
    }
}

// Narrows one box step by step: the panel insets it, the icon takes its left end, and the words
// get what remains.
void PicturePainter::textPicture(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    Box box{10, 6, w - 20, h - 12};
    if (p.has("panel")) {
        const Params panelParams = p.child("panel");
        shapes::roundedRect(cr, 3, 3, w - 6, h - 6, panelParams.number("radius", 28));
        shapes::fillVertical(cr, 0, h, panelParams.color("fill", Rgba{0.1, 0.13, 0.3, 0.85}),
                             panelParams.color("fill2", Rgba{0.05, 0.07, 0.18, 0.85}), true);
        shapes::stroke(cr, panelParams.color("border", kGold), 5);
        box = Box{24, 16, w - 48, h - 32};
    }
    if (p.has("icon")) {
        const double size = p.number("iconSize", std::min(box.h, box.w * 0.3));
        icons_.draw(cr, p.string("icon"), box.x + size / 2, box.y + box.h / 2, size);
        // On a 400 by 100 canvas without a panel the box starts as x 10, width 380. The icon is
        // 88, so the words get x 112 and width 278.
        box.x += size + 14;
        box.w -= size + 14;
    }
    TextStyle style = textStyle(p, p.number("textSize", h * 0.5));
    // Unlike the default in `textStyle`, words may take several lines here unless the manifest
    // asks for one.
    style.singleLine = p.flag("singleLine", false);
    style.shadow = p.color("shadow", Rgba{0, 0, 0, 0.45});
    text_.draw(cr, p.text("text", lang), box, style);
}

// Takes no parameters: every colour and proportion of the icon is set in the code.
void PicturePainter::appIcon(Canvas& c) const {
    cairo_t* cr = c.cr();
    const double s = std::min(c.width(), c.height());
    shapes::roundedRect(cr, 6, 6, s - 12, s - 12, s * 0.2);
    shapes::fillVertical(cr, 0, s, Rgba{1.0, 0.55, 0.3, 1}, Rgba{0.45, 0.25, 0.8, 1}, true);
    shapes::stroke(cr, kWhite, 10);
    shapes::glow(cr, s / 2, s / 2, s * 0.3, 1.5, Rgba{1, 1, 0.8, 0.6});
    SpinnerLook look{Rgba{0.2, 0.6, 1.0, 1}, Rgba{1.0, 0.78, 0.2, 1}, 0, 5};
    // Margins of 11 % on each side and a size of 78 % add up to the whole, so the spinner is
    // centred in the square.
    spinners_.draw(cr, s * 0.11, s * 0.11, s * 0.78, look);
}

// Stacks the item downward: icons round 33 % of the height, count from 52 %, caption from 69 %,
// price pill from 81 to 95 %.
void PicturePainter::shopItem(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const Rgba base = p.color("color", Rgba{0.2, 0.35, 0.75, 1});
    shapes::roundedRect(cr, 4, 4, w - 8, h - 8, 30);
    shapes::fillVertical(cr, 0, h, base.lighter(0.25), base.darker(0.35), true);
    shapes::stroke(cr, kWhite, 5);
    shapes::glow(cr, w / 2, h * 0.34, h * 0.18, 1.8, Rgba{1, 1, 0.85, 0.45});
    const std::string iconName = p.string("icon");
    const int repeat = static_cast<int>(p.number("iconCount", 1));
    const double size = h * (repeat > 1 ? 0.3 : 0.38);
    for (int i = 0; i < repeat; ++i) {
        // a small heap: later icons sit lower and spread outward
        const double spread = repeat > 1 ? (i - (repeat - 1) / 2.0) * size * 0.42 : 0;
        // At a height of 200 with three icons the size is 60. The outer two sit 25.2 to either
        // side at y 72.3 and the middle one at y 57. Each icon is painted over those before it.
        const double lift = repeat > 1 ? -std::abs(spread) * 0.25 + (i % 2) * size * 0.15 : 0;
        icons_.draw(cr, iconName, w / 2 + spread, h * 0.33 - lift, size);
    }
    TextStyle count = textStyle(p, h * 0.2);
    // The count's yellow is set after `textStyle`, so "textColor" reaches the caption and the
    // price but not the count.
    count.fill = Rgba{1, 0.95, 0.55, 1};
    text_.draw(cr, p.text("count", lang), Box{10, h * 0.52, w - 20, h * 0.18}, count);
    text_.draw(cr, p.text("caption", lang), Box{16, h * 0.69, w - 32, h * 0.11}, textStyle(p, h * 0.09));
    const std::string price = p.text("price", lang);
    // An empty pill: the game writes its word on it.
    const bool pill = p.flag("pill");
    if (!price.empty() || pill) {
        const double pw = w * 0.56;
        const double ph = h * 0.14;
        const double px = (w - pw) / 2;
        const double py = h * 0.81;
        shapes::plate(cr, px, py, pw, ph, ph / 2, Rgba{0.25, 0.7, 0.3, 1});
        if (!price.empty()) {
            // With a pill 28 high, the diamond spans about 10 to 32 from its left end and the
            // price starts at 36. An empty pill gets neither.
            icons_.draw(cr, "diamond", px + ph * 0.75, py + ph / 2, ph * 0.8);
            text_.draw(cr, price, Box{px + ph * 1.3, py + 2, pw - ph * 1.6, ph - 4}, textStyle(p, ph * 0.7));
        }
    }
}

// The name is read as a plain string, so it looks the same whichever language the game shows.
void PicturePainter::languageEntry(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const bool selected = p.flag("selected");
    shapes::plate(cr, 3, 3, w - 6, h - 6, h * 0.4, selected ? Rgba{1.0, 0.7, 0.15, 1} : kNavy);
    if (selected) {
        shapes::roundedRect(cr, 4, 4, w - 8, h - 8, h * 0.4);
        shapes::stroke(cr, kWhite, 5);
        // The text box below ends before the tick whether or not the entry is selected, so the
        // name doesn't move. At 500 by 100 the tick spans 420 to 470 and the text box 50 to 410.
        icons_.draw(cr, "check", w - h * 0.55, h / 2, h * 0.5);
    }
    TextStyle style = textStyle(p, h * 0.42);
    text_.draw(cr, p.string("text"), Box{h * 0.5, h * 0.12, w - h * 1.4, h * 0.76}, style);
}

// Positions are fixed pixels, with only widths following the canvas. The lines are handled twice:
// once to find their common size and once to draw them.
void PicturePainter::about(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    shapes::roundedRect(cr, 4, 4, w - 8, h - 8, 40);
    shapes::fillVertical(cr, 0, h, Rgba{0.14, 0.18, 0.40, 1}, Rgba{0.06, 0.08, 0.2, 1}, true);
    shapes::stroke(cr, kGold, 6);
    SpinnerLook look{Rgba{0.95, 0.35, 0.2, 1}, Rgba{1.0, 0.8, 0.2, 1}, 0, 3};
    spinners_.draw(cr, w / 2 - 90, 40, 180, look);
    TextStyle title = textStyle(p, 64);
    title.fill = Rgba{1, 0.85, 0.3, 1};
    text_.draw(cr, p.string("title"), Box{20, 230, w - 40, 90}, title);
    // every line at the size of the one that needs the smallest, so the page reads evenly
    const std::vector<Params> lines = p.children("lines");
    // 28 is the ceiling, and each line can only lower it: fits of 26, 22 and 25 give 22 for the
    // page. A line with its own "textSize" is styled with that in both passes instead.
    double size = 28;
    for (const Params& line : lines) {
        TextStyle style = textStyle(line, size);
        style.outline = kClear;
        size = std::min(size, text_.fit(cr, line.string("text"), Box{40, 0, w - 80, line.number("height", 52)}, style));
    }
    double y = 340;
    for (const Params& line : lines) {
        const double lh = line.number("height", 52);
        TextStyle style = textStyle(line, size);
        // The style has to match the one measured above, or the size found might not suit what is
        // drawn.
        style.outline = kClear;
        text_.draw(cr, line.string("text"), Box{40, y, w - 80, lh}, style);
        // A line's "height" both limits its text and sets where the next line begins.
        y += lh;
    }
}

// Draws an 18-pointed badge with words in the middle, stretched to the shape of the canvas.
void PicturePainter::burst(Canvas& c, const Params& p, const Language* lang) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // Stretches the round star to the canvas ratio: at 200 by 100 it reaches 48 up and 96
    // sideways. The restore comes before the stroke, since a stroke under this scale would be
    // twice as thick at the sides.
    cairo_scale(cr, w / h, 1);
    shapes::star(cr, 0, 0, h / 2 - 2, h / 2 - 9, 18);
    cairo_restore(cr);
    shapes::fillVertical(cr, 0, h, Rgba{1, 0.35, 0.3, 1}, Rgba{0.8, 0.05, 0.15, 1}, true);
    shapes::stroke(cr, kWhite, 3);
    text_.draw(cr, p.text("text", lang), Box{w * 0.16, h * 0.18, w * 0.68, h * 0.64}, textStyle(p, h * 0.5));
}

// Draws a small particle texture in one of three shapes and fails on any other name.
void PicturePainter::spark(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    const double r = std::min(w, h) / 2;
    // white by default: particle colours tint the texture
    const Rgba colour = p.color("color", kWhite);
    const std::string shape = p.string("shape", "dot");
    if (shape == "dot") {
        shapes::circle(cr, w / 2, h / 2, r);
        cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, r);
        colour.addStop(g, 0);
        // The stops multiply the colour's own alpha, so a translucent colour fades in the same
        // proportions. With a radius of 32 the alpha is down to 55 % at 11.2.
        colour.withAlpha(colour.a * 0.55).addStop(g, 0.35);
        colour.withAlpha(0).addStop(g, 1);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    } else if (shape == "star") {
        shapes::glow(cr, w / 2, h / 2, r * 0.4, 2.4, colour.withAlpha(colour.a * 0.5));
        shapes::star(cr, w / 2, h / 2, r * 0.98, r * 0.2, 4);
        colour.setSource(cr);
        cairo_fill(cr);
        // A shorter star turned by 45 degrees lies between the first one's points, which gives
        // eight rays of two lengths.
        shapes::star(cr, w / 2, h / 2, r * 0.55, r * 0.12, 4, M_PI / 4);
        colour.setSource(cr);
        cairo_fill(cr);
    } else if (shape == "ring") {
        // The soft stroke reaches 0.78 + 0.15 = 0.93 of the radius, so the ring stays clear of the
        // canvas edge.
        shapes::circle(cr, w / 2, h / 2, r * 0.78);
        shapes::stroke(cr, colour.withAlpha(colour.a * 0.35), r * 0.3);
        shapes::circle(cr, w / 2, h / 2, r * 0.78);
        shapes::stroke(cr, colour, r * 0.1);
        cairo_save(cr);
        cairo_translate(cr, w / 2 - r * 0.35, h / 2 - r * 0.4);
        cairo_scale(cr, 1, 0.6);
        shapes::circle(cr, 0, 0, r * 0.16);
        cairo_restore(cr);
        colour.withAlpha(colour.a * 0.8).setSource(cr);
        cairo_fill(cr);
    } else {
        p.fail("shape must be dot, star or ring");
    }
}

// Draws "arcs" separate strokes on one circle, each fading along its length; a count of 0 draws
// nothing.
void PicturePainter::aura(Canvas& c, const Params& p) const {
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    // Taking off a full "width" leaves room for the soft stroke, which reaches 0.9 widths outward:
    // at 200 square with width 18, r is 82 and the stroke ends at 98.2.
    const double r = std::min(w, h) / 2 - p.number("width", 18);
    const Rgba colour = p.color("color", Rgba{1, 0.5, 0.2, 1});
    const int arcs = static_cast<int>(p.number("arcs", 3));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // arcs of a ring, each a soft wide stroke under a bright thin one, tapering in alpha
    for (int i = 0; i < arcs; ++i) {
        const double a0 = 2 * M_PI * i / arcs;
        // Each arc fills 62 % of its share: three arcs start 120 degrees apart, span 74.4 and
        // leave gaps of 45.6.
        const double span = 2 * M_PI / arcs * 0.62;
        // One stroke has one alpha here, so the taper is built from twelve short pieces, the
        // bright line going from 1 down to about 0.08.
        for (int k = 0; k < 12; ++k) {
            const double t = k / 12.0;
            // `cairo_arc` draws a line from the current point if there is one; a new sub-path
            // rules that out.
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2, h / 2, r, a0 + span * t, a0 + span * (t + 1.0 / 12));
            shapes::stroke(cr, colour.withAlpha(colour.a * 0.3 * (1 - t)), p.number("width", 18) * 1.8);
            cairo_new_sub_path(cr);
            cairo_arc(cr, w / 2, h / 2, r, a0 + span * t, a0 + span * (t + 1.0 / 12));
            shapes::stroke(cr, colour.lighter(0.5).withAlpha(1 - t), p.number("width", 18) * 0.45);
        }
    }
}

void PicturePainter::hand(Canvas& c) const {
    // A pointing hand whose fingertip is at 30 % of the width, at the top edge.
    cairo_t* cr = c.cr();
    const double w = c.width();
    const double h = c.height();
    // The outline is given on a grid 110 wide and 130 high. The fingertip lies between 26 and 40,
    // so its middle, 33, is at 30 % of the width.
    const double u = w / 110.0;
    cairo_save(cr);
    cairo_scale(cr, u, h / 130.0);
    cairo_move_to(cr, 26, 10);
    cairo_curve_to(cr, 26, 2, 40, 2, 40, 10);
    cairo_line_to(cr, 40, 52);
    cairo_curve_to(cr, 42, 44, 54, 44, 55, 54);
    cairo_curve_to(cr, 57, 46, 69, 46, 70, 57);
    cairo_curve_to(cr, 72, 50, 84, 50, 85, 60);
    cairo_line_to(cr, 86, 86);
    cairo_curve_to(cr, 86, 104, 78, 114, 70, 124);
    cairo_line_to(cr, 36, 124);
    cairo_curve_to(cr, 28, 112, 16, 100, 10, 86);
    cairo_curve_to(cr, 6, 76, 16, 70, 26, 80);
    cairo_close_path(cr);
    // Dropping the grid's scale before the stroke keeps the line equally thick in both directions
    // even when the canvas has another ratio. Its width then has to be scaled by `u` by hand: 8
    // pixels on a canvas 220 wide.
    cairo_restore(cr);
    shapes::fillVertical(cr, 0, h, kWhite, Rgba{0.88, 0.9, 0.96, 1}, true);
    shapes::stroke(cr, kInk, 4 * u);
    cairo_save(cr);
    cairo_scale(cr, u, h / 130.0);
    // Two short creases separate the folded fingers. They are a new path, stroked apart from the
    // outline so they can be thinner and fainter.
    for (double x : {55.0, 70.0}) {
        cairo_move_to(cr, x, 56);
        cairo_line_to(cr, x, 72);
    }
    cairo_restore(cr);
    shapes::stroke(cr, kInk.withAlpha(0.5), 2.5 * u);
}

}  // namespace resgen
