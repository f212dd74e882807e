#pragma once

#include <cairo.h>

#include <cstdint>

#include "engine/render/DamageRegion.h"

namespace engine {

/// Draws a picture through an affine map, bilinearly filtered as cairo does, over or added to
/// a target, inside one rectangle of it. Both are premultiplied ARGB32 (a picture may also be
/// RGB24, read as opaque). Pixman has no fast path for a rotated bilinear picture and
/// fetches it texel by texel through its general code; this is several times cheaper.
class AffineBlit {
public:
    /// `deviceToPicture` maps target pixels to picture texels; `alpha` 0–1 multiplies the picture.
    AffineBlit(cairo_surface_t* picture, const cairo_matrix_t& deviceToPicture, double alpha, bool additive);

    /// Draws into `target` (which starts at frame row `firstRow`) within `clip`, frame pixels.
    void draw(cairo_surface_t* target, int firstRow, const PixelRect& clip) const;

private:
    void drawRow(cairo_surface_t* target, int firstRow, int y, int left, int right) const;
    [[nodiscard]] std::uint32_t texel(int x, int y) const;
    [[nodiscard]] std::uint32_t sample(std::int32_t u, std::int32_t v) const;

    const unsigned char* pixels_;
    int width_;
    int height_;
    int stride_;
    bool opaque_;
    cairo_matrix_t toPicture_;
    std::uint32_t alpha_;
    bool additive_;
};

}  // namespace engine
