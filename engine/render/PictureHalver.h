#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace engine {

/// Halves a picture a number of times as its rows arrive, top first, so that only the reduced
/// picture and a row per halving are ever held. Each halving is a box filter: a pixel is the
/// rounded mean of a 2 × 2 block of premultiplied ARGB32 pixels, an odd last row or column is
/// dropped, and a side of one pixel stays one.
class PictureHalver {
public:
    /// For a picture of `width` × `height` pixels (both positive), halved `halvings` times.
    PictureHalver(int width, int height, int halvings);
    PictureHalver(const PictureHalver&) = delete;
    PictureHalver& operator=(const PictureHalver&) = delete;
    ~PictureHalver();

    /// The next row of the picture: `width` pixels. Rows past the picture's height are ignored.
    void addRow(const std::uint32_t* row);
    /// The reduced picture, an ARGB32 surface the caller owns, once every row came in; null when
    /// rows it needs are missing or memory ran out.
    [[nodiscard]] cairo_surface_t* finish();

    /// A side of `side` pixels after `halvings` halvings.
    [[nodiscard]] static int halvedSide(int side, int halvings);
    /// A new surface holding `source` (ARGB32) halved once.
    [[nodiscard]] static cairo_surface_t* halve(cairo_surface_t* source);

private:
    // One halving: the row of the level above that waits for its pair.
    struct Level {
        int width = 0;
        int height = 0;
        int rowsIn = 0;
        std::vector<std::uint32_t> pending;
        std::vector<std::uint32_t> out;
    };

    void feed(std::size_t level, const std::uint32_t* row);
    void emit(std::size_t level, const std::uint32_t* first, const std::uint32_t* second);

    std::vector<Level> levels_;
    cairo_surface_t* result_ = nullptr;
    int rowsOut_ = 0;
};

}  // namespace engine
