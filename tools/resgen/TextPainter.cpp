/*
 * Lays out UTF-8 text in a box and draws it with cairo. Text is split into unbreakable pieces,
 * which wrap joins greedily into lines; fit repeats that at shrinking sizes until the lines fit,
 * and draw then wraps again at the chosen size, evens out the lines and paints them centred. The
 * outline's margin is computed the same way in fit, balance and draw, and must stay so, or the
 * drawn lines would differ from the measured ones. Font and source changes are kept inside
 * cairo_save and cairo_restore.
 */
#include "TextPainter.h"

#include <algorithm>

namespace resgen {

namespace {

// Splits text into pieces that may not be broken: a run of non-space bytes, or one CJK character
// with the punctuation after it (so no line starts with a comma). Spaces become their own piece,
// and each "\n" is a piece that forces a break.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    std::string run;
    auto flush = [&] {
        if (!run.empty()) out.push_back(run);
        run.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the UTF-8 sequence: 0x41 means one byte, 0xE4 means
        // three. Stepping by whole characters keeps a break from landing inside one.
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const std::string ch = text.substr(i, len);
        i += len;
        if (ch == "\n" || ch == " ") {
            flush();
            out.push_back(ch);
        } else if (len == 3 && FontSet::hasCjk(ch)) {
            const bool punctuation = ch == "，" || ch == "。" || ch == "！" || ch == "？" || ch == "、" || ch == "：";
            // Punctuation joins the word being collected, or else the previous piece. After a
            // space, a newline or at the very start there is nothing to join, so it becomes a
            // piece of its own.
            if (punctuation && !run.empty()) {
                run += ch;
            } else if (punctuation && !out.empty() && out.back() != " " && out.back() != "\n") {
                out.back() += ch;
            } else {
                // The first flush ends any word before the character; the second makes the
                // character a piece by itself, so a line may break on either side of it.
                flush();
                run = ch;
                flush();
            }
        } else {
            run += ch;
        }
    }
    flush();
    return out;
}

}  // namespace

double TextPainter::measure(cairo_t* cr, const std::string& utf8, double size, bool bold) const {
    cairo_save(cr);
    cairo_set_font_face(cr, fonts_.faceFor(utf8, bold));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, utf8.c_str(), &ext);
    cairo_restore(cr);
    // The advance counts spaces, which leave no ink, so wrap sees the room they take.
    return ext.x_advance;
}

// Greedy: a piece goes on the current line until the line would be wider than `width`. A piece too
// wide by itself still gets a line and overflows it, which is why fit checks the widest line as
// well as the height.
std::vector<std::string> TextPainter::wrap(cairo_t* cr, const std::string& utf8, double size, double width,
                                           const TextStyle& style) const {
    std::vector<std::string> lines;
    std::string line;
    auto push = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line.clear();
    };
    for (const std::string& piece : pieces(utf8)) {
        if (piece == "\n") {
            push();
            continue;
        }
        // Spaces at the start of a line are dropped; push trims those at the end, so neither
        // shifts the centring.
        if (piece == " " && line.empty()) continue;
        std::string candidate = line + piece;
        if (!style.singleLine && !line.empty() && measure(cr, candidate, size, style.bold) > width) {
            push();
            if (piece == " ") continue;
            candidate = piece;
        }
        line = candidate;
    }
    // Empty text still yields one empty line, so callers can count on at least one.
    if (!line.empty() || lines.empty()) push();
    return lines;
}

std::vector<std::string> TextPainter::balance(cairo_t* cr, const std::string& utf8, double size, double width,
                                              const TextStyle& style, std::size_t count) const {
    // The narrowest wrap width that still needs no more lines evens them out ("Swipe the spinner /
    // to spin it" rather than a lone "it" on the second line).
    const double margin = style.outline.a > 0 ? size * style.outlineRatio * 2 : 0;
    double lo = 0;
    double hi = width - margin;
    // `hi` is lowered only to widths that gave at most `count` lines, so the final wrap keeps to
    // that count. Fourteen halvings narrow a 400 pixel range to about 0.02.
    for (int i = 0; i < 14; ++i) {
        const double mid = (lo + hi) / 2;
        if (wrap(cr, utf8, size, mid, style).size() <= count) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    return wrap(cr, utf8, size, hi, style);
}

void TextPainter::drawLine(cairo_t* cr, const std::string& line, double centreX, double baseline, double size,
                           const TextStyle& style) const {
    cairo_save(cr);
    cairo_set_font_face(cr, fonts_.faceFor(line, style.bold));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, line.c_str(), &ext);
    const double x = centreX - ext.x_advance / 2;
    if (style.shadow.a > 0) {
        cairo_move_to(cr, x + size * 0.04, baseline + size * 0.07);
        cairo_text_path(cr, line.c_str());
        style.shadow.setSource(cr);
        cairo_fill(cr);
    }
    // The shadow's fill consumed its path, so the text path is built again. The stroke goes before
    // the fill, which covers its inner half; hence the doubled width.
    cairo_move_to(cr, x, baseline);
    cairo_text_path(cr, line.c_str());
    if (style.outline.a > 0 && style.outlineRatio > 0) {
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, size * style.outlineRatio * 2);
        style.outline.setSource(cr);
        cairo_stroke_preserve(cr);
    }
    style.fill.setSource(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

double TextPainter::fit(cairo_t* cr, const std::string& utf8, const Box& box, const TextStyle& style) const {
    double size = style.maxSize;
    // Each round takes off 6 percent: 40, 37.6, 35.3 and so on. Clamping to `minSize` ends the
    // loop, and that size is returned even if the text still doesn't fit.
    for (;; size = std::max(style.minSize, size * 0.94)) {
        // Room for the outline on both sides: at size 40 and ratio 0.12 it sticks out 4.8 each
        // way, 9.6 in all.
        const double margin = style.outline.a > 0 ? size * style.outlineRatio * 2 : 0;
        const std::vector<std::string> lines = wrap(cr, utf8, size, box.w - margin, style);
        double widest = 0;
        for (const auto& l : lines) widest = std::max(widest, measure(cr, l, size, style.bold));
        const double height = size * style.lineSpacing * static_cast<double>(lines.size());
        if ((widest + margin <= box.w && height <= box.h) || size <= style.minSize) return size;
    }
}

double TextPainter::draw(cairo_t* cr, const std::string& utf8, const Box& box, const TextStyle& style) const {
    if (utf8.empty()) return 0;
    const double size = fit(cr, utf8, box, style);
    const double margin = style.outline.a > 0 ? size * style.outlineRatio * 2 : 0;
    std::vector<std::string> lines = wrap(cr, utf8, size, box.w - margin, style);
    // balance subtracts the margin itself, so it gets the full box width.
    if (lines.size() > 1 && !style.singleLine) lines = balance(cr, utf8, size, box.w, style, lines.size());
    const double lineHeight = size * style.lineSpacing;
    // Text taller than the box makes this offset negative, so it spills equally above and below.
    const double top = box.y + (box.h - lineHeight * static_cast<double>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // 0.36 em below the middle of the line puts the middle of capitals and ideographs there.
        const double baseline = top + lineHeight * (static_cast<double>(i) + 0.5) + size * 0.36;
        drawLine(cr, lines[i], box.x + box.w / 2, baseline, size, style);
    }
    return size;
}

}  // namespace resgen
