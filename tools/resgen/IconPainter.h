/*
 * Draws named symbols onto a cairo context, one private routine per symbol or per family of
 * variants. A call to draw carries a name, a centre and a side length, and the private routines
 * take that same geometry, with s as the side. Variants of one symbol are told apart by extra
 * arguments, such as the flags of lock, speaker and gift or the angle of arrow. The methods are
 * const and the only member is a borrowed text painter, so one object can draw many icons in turn.
 */
#pragma once

#include <string>

#include <cairo.h>

#include "TextPainter.h"

namespace resgen {

/// The small symbols of the game (coin, diamond, gift, lock, ...), each drawn to fill a square
/// of side `size` centred on (cx, cy).
class IconPainter {
public:
    explicit IconPainter(const TextPainter& text) : text_(text) {}

    /// Throws std::runtime_error for a name it does not know.
    void draw(cairo_t* cr, const std::string& name, double cx, double cy, double size) const;

private:
    void coin(cairo_t* cr, double cx, double cy, double s) const;
    void coins(cairo_t* cr, double cx, double cy, double s) const;
    void diamond(cairo_t* cr, double cx, double cy, double s) const;
    void gift(cairo_t* cr, double cx, double cy, double s, bool body, bool lid) const;
    void bolt(cairo_t* cr, double cx, double cy, double s) const;
    void prop(cairo_t* cr, double cx, double cy, double s, bool speed) const;
    void gear(cairo_t* cr, double cx, double cy, double s) const;
    void arrow(cairo_t* cr, double cx, double cy, double s, double angle) const;
    void share(cairo_t* cr, double cx, double cy, double s) const;
    void globe(cairo_t* cr, double cx, double cy, double s) const;
    void info(cairo_t* cr, double cx, double cy, double s) const;
    void speaker(cairo_t* cr, double cx, double cy, double s, bool on) const;
    void wechat(cairo_t* cr, double cx, double cy, double s) const;
    void moments(cairo_t* cr, double cx, double cy, double s) const;
    void weibo(cairo_t* cr, double cx, double cy, double s) const;
    void trophy(cairo_t* cr, double cx, double cy, double s) const;
    void spinner(cairo_t* cr, double cx, double cy, double s) const;
    void cart(cairo_t* cr, double cx, double cy, double s) const;
    void lock(cairo_t* cr, double cx, double cy, double s, bool open) const;
    void video(cairo_t* cr, double cx, double cy, double s) const;
    void check(cairo_t* cr, double cx, double cy, double s) const;
    void starIcon(cairo_t* cr, double cx, double cy, double s) const;

    // Borrowed, not owned: the text painter passed to the constructor must outlive this object, so
    // a temporary must not be passed. The reference member also rules out assignment.
    const TextPainter& text_;
};

}  // namespace resgen
