#pragma once

#include <string>

#include "Canvas.h"
#include "IconPainter.h"
#include "Params.h"
#include "SpinnerPainter.h"
#include "TextPainter.h"

namespace resgen {

/// Draws one picture of the art manifest by its "kind" (background, button, digits, panel, ...);
/// the kinds and their members are listed in assets/README.md.
class PicturePainter {
public:
    explicit PicturePainter(const FontSet& fonts) : fonts_(fonts), text_(fonts), icons_(text_) {}

    /// Throws std::runtime_error for an unknown kind or a malformed member.
    void paint(Canvas& canvas, const Params& picture, const Language* language) const;
    /// Draws one spinner model onto a canvas of its own size.
    void paintSpinner(Canvas& canvas, const SpinnerLook& look) const;

private:
    void background(Canvas& c, const Params& p) const;
    void fill(Canvas& c, const Params& p) const;
    void tab(Canvas& c, const Params& p, const Language* lang) const;
    void button(Canvas& c, const Params& p, const Language* lang) const;
    void iconButton(Canvas& c, const Params& p, const Language* lang) const;
    void icon(Canvas& c, const Params& p) const;
    void digits(Canvas& c, const Params& p) const;
    void panel(Canvas& c, const Params& p, const Language* lang) const;
    void disc(Canvas& c, const Params& p) const;
    void bubble(Canvas& c) const;
    void ray(Canvas& c, const Params& p) const;
    void speedLines(Canvas& c) const;
    void slot(Canvas& c, const Params& p) const;
    void handle(Canvas& c, const Params& p) const;
    void separator(Canvas& c) const;
    void drawer(Canvas& c) const;
    void grid(Canvas& c, const Params& p) const;
    void textPicture(Canvas& c, const Params& p, const Language* lang) const;
    void appIcon(Canvas& c) const;
    void shopItem(Canvas& c, const Params& p, const Language* lang) const;
    void languageEntry(Canvas& c, const Params& p) const;
    void about(Canvas& c, const Params& p) const;
    void burst(Canvas& c, const Params& p, const Language* lang) const;
    void spark(Canvas& c, const Params& p) const;
    void aura(Canvas& c, const Params& p) const;
    void hand(Canvas& c) const;

    [[nodiscard]] TextStyle textStyle(const Params& p, double maxSize) const;

    const FontSet& fonts_;
    TextPainter text_;
    IconPainter icons_;
    SpinnerPainter spinners_;
};

}  // namespace resgen
