#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/render/DamageRegion.h"

namespace engine {

/// Draws a picture through an affine map, bilinearly filtered as cairo does, over or added to
/// a target, inside one rectangle of it. Both are premultiplied ARGB32 (a picture may also be
/// RGB24, read as opaque). Pixman composites a turned, scaled, faded or added bilinear picture
/// texel by texel through its general code; this is several times cheaper. Every path gives
/// the same pixels: the wide ones blend 16 target pixels a step (AVX-512), 8 (AVX2) or 4
/// (NEON on arm64).
class AffineBlit {
public:
    enum class Path { Plain, Sse2, Avx2, Avx512, Neon };

    /// A convex outline around the texel positions whose samples may draw: how far they
    /// reach, in texels, along each of the sides' directions (fixed in the .cpp).
    static constexpr int kSides = 16;
    using Outline = std::array<double, kSides>;

    /// `deviceToPicture` maps target pixels to picture texels; `alpha` 0–1 multiplies the
    /// picture. Drawn by `path` where this processor has it, else by the best it has.
    AffineBlit(cairo_surface_t* picture, const cairo_matrix_t& deviceToPicture, double alpha, bool additive,
               Path path = best());

    /// Draws into `target` (which starts at frame row `firstRow`) within `clip`, frame pixels.
    void draw(cairo_surface_t* target, int firstRow, const PixelRect& clip) const;

    /// Finds where the picture is transparent once, for the blits made after, which then
    /// skip it. Call again after drawing into it with a new `version`; not while blits of it
    /// are drawing.
    static void prepare(cairo_surface_t* picture, unsigned version);

    [[nodiscard]] static bool supported(Path path);
    /// The fastest path this processor runs.
    [[nodiscard]] static Path best();

private:
    /// Where a picture is transparent: per tile of 4 x 4 texels, with a border of one tile
    /// around the picture, how many tiles away the nearest tile with a visible texel lies (0
    /// for such a tile itself, at most 255); and the outline of its visible texels.
    struct Clearance {
        unsigned version = 0;
        int tilesAcross = 0;
        int tilesDown = 0;
        std::vector<unsigned char> distance;
        Outline outline{};
    };
    static void destroyClearance(void* clearance) { delete static_cast<Clearance*>(clearance); }

    /// Row `y` of the target, whose pixels start at `out`, from `left` to `right`.
    void drawRow(std::uint32_t* out, int y, int left, int right) const;

    const unsigned char* pixels_;
    int width_;
    int height_;
    int stride_;
    bool opaque_;
    cairo_matrix_t toPicture_;
    std::uint32_t alpha_;
    bool additive_;
    Path path_;
    /// A step of one target pixel along a row, in 16.16 texels.
    std::int32_t du_;
    std::int32_t dv_;
    const Clearance* clearance_;
    /// The target column the picture's centre falls in: each row's sample positions are rounded
    /// there and stepped from, so that no clip or trim moves them.
    int anchor_;
    /// How a side of the outline bounds row y's pixels x: to x <= limit (`sign` 1) or
    /// x >= limit (-1), limit = bound + slope * y; a side the rows run along (0) leaves
    /// nothing of the rows where limit < 0.
    struct Side {
        double bound;
        double slope;
        int sign;
    };
    std::array<Side, kSides> sides_;
};

}  // namespace engine
