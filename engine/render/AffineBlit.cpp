/*
 * Draws row by row: draw hands each row of the clip to drawRow, which finds the stretch of pixels
 * that can meet the picture and steps a 16.16 fixed-point texel position along it. At each pixel
 * sample blends the four nearest texels, scale applies the drawing's alpha, and the result is laid
 * over or added to the target's premultiplied pixel. Texels outside the picture count as
 * transparent, which makes its edges fade. The object keeps a bare pointer to the picture's
 * pixels, so the picture's surface must outlive it.
 */
#include "engine/render/AffineBlit.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

constexpr double kOne = 65536.0;

// Two channels at once: 0x00RR00BB and 0x00AA00GG.
[[maybe_unused]] inline std::uint32_t lerpPairs(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // The weights add up to 256, so a channel's sum is at most 255 × 256 = 65280 and cannot carry
    // into the channel 16 bits up. With a = 200, b = 100 and w = 64: (200 × 192 + 100 × 64) >> 8 =
    // 175.
    const std::uint32_t lo = ((a & 0x00ff00ffu) * (256 - w) + (b & 0x00ff00ffu) * w) >> 8;
    const std::uint32_t hi = (((a >> 8) & 0x00ff00ffu) * (256 - w) + ((b >> 8) & 0x00ff00ffu) * w) >> 8;
    return (lo & 0x00ff00ffu) | ((hi & 0x00ff00ffu) << 8);
}

// Every channel times f / 255, rounded, f 0–255.
std::uint32_t scale(std::uint32_t px, std::uint32_t f) {
    std::uint32_t lo = (px & 0x00ff00ffu) * f + 0x00800080u;
    // Adding the sum's own high byte before the shift turns a division by 256 into one by 255. For
    // 200 × 128: 25600 + 128 = 25728, plus 100 is 25828, and >> 8 gives 100.
    lo = ((lo + ((lo >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t hi = ((px >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    hi = (hi + ((hi >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return lo | hi;
}

std::uint32_t addSaturated(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Without the cap, 200 + 100 = 300 would carry into the next channel.
        out |= std::min<std::uint32_t>(((a >> shift) & 255) + ((b >> shift) & 255), 255) << shift;
    }
    return out;
}

}  // namespace

AffineBlit::AffineBlit(cairo_surface_t* picture, const cairo_matrix_t& deviceToPicture, double alpha, bool additive)
    : pixels_(cairo_image_surface_get_data(picture)),
      width_(cairo_image_surface_get_width(picture)),
      height_(cairo_image_surface_get_height(picture)),
      stride_(cairo_image_surface_get_stride(picture)),
      opaque_(cairo_image_surface_get_format(picture) == CAIRO_FORMAT_RGB24),
      toPicture_(deviceToPicture),
      alpha_(static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0))),
      additive_(additive) {}

std::uint32_t AffineBlit::texel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(pixels_ + static_cast<std::ptrdiff_t>(y) * stride_)[x];
    // The top byte of an RGB24 pixel is undefined in cairo, so alpha is forced to 255 before
    // blending reads it.
    return opaque_ ? px | 0xff000000u : px;
}

// u, v in 16.16 texels, texel centres on halves; weights of 8 bits.
inline std::uint32_t AffineBlit::sample(std::int32_t u, std::int32_t v) const {
    // Half a texel is taken off so that the whole part names the left or upper neighbour. For u =
    // 2.75 texels (180224) su is 147456: x = 2 and wx = 64, a quarter of the weight for texel 3.
    // The signed shift rounds down, so a position before the first centre gives −1.
    const std::int32_t su = u - 32768;
    const std::int32_t sv = v - 32768;
    const int x = su >> 16;
    const int y = sv >> 16;
    const std::uint32_t wx = (static_cast<std::uint32_t>(su) >> 8) & 0xffu;
    const std::uint32_t wy = (static_cast<std::uint32_t>(sv) >> 8) & 0xffu;
    // Read as unsigned, a negative x or y is huge and fails too. The right and lower neighbours
    // must also exist, because the direct reads below do not check them.
    const bool inside = static_cast<unsigned>(x) < static_cast<unsigned>(width_ - 1) &&
                        static_cast<unsigned>(y) < static_cast<unsigned>(height_ - 1);
#if defined(__SSE2__)
    // The four channels of two neighbouring texels in one register: about twice as fast.
    __m128i top;
    __m128i bottom;
    if (inside) {
        const unsigned char* row = pixels_ + static_cast<std::ptrdiff_t>(y) * stride_ + 4 * static_cast<std::ptrdiff_t>(x);
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + stride_));
        // Most of a turned picture's box is its transparent surround.
        if (!opaque_ && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), _mm_setzero_si128())) == 0xffff) return 0;
        if (opaque_) {
            const __m128i fill = _mm_set1_epi32(static_cast<int>(0xff000000u));
            top = _mm_or_si128(top, fill);
            bottom = _mm_or_si128(bottom, fill);
        }
    } else {
        top = _mm_set_epi32(0, 0, static_cast<int>(texel(x + 1, y)), static_cast<int>(texel(x, y)));
        bottom = _mm_set_epi32(0, 0, static_cast<int>(texel(x + 1, y + 1)), static_cast<int>(texel(x, y + 1)));
    }
    const __m128i zero = _mm_setzero_si128();
    top = _mm_unpacklo_epi8(top, zero);
    bottom = _mm_unpacklo_epi8(bottom, zero);
    // Each sum is at most 65280, which fits a 16-bit lane read as unsigned, hence the logical
    // shift.
    const __m128i column = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - wy))),
                                                        _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy)))),
                                          8);
    const __m128i weights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - wx)), _mm_set1_epi16(static_cast<short>(wx)));
    const __m128i weighted = _mm_mullo_epi16(column, weights);
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    std::uint32_t t00, t10, t01, t11;
    if (inside) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels_ + static_cast<std::ptrdiff_t>(y) * stride_) + x;
        const auto* next = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(row) + stride_);
        const std::uint32_t fill = opaque_ ? 0xff000000u : 0;
        t00 = row[0] | fill;
        t10 = row[1] | fill;
        t01 = next[0] | fill;
        t11 = next[1] | fill;
        if ((t00 | t10 | t01 | t11) == 0) return 0;
    } else {
        t00 = texel(x, y);
        t10 = texel(x + 1, y);
        t01 = texel(x, y + 1);
        t11 = texel(x + 1, y + 1);
    }
    return lerpPairs(lerpPairs(t00, t01, wy), lerpPairs(t10, t11, wy), wx);
#endif
}

void AffineBlit::draw(cairo_surface_t* target, int firstRow, const PixelRect& clip) const {
    if (clip.empty() || width_ <= 0 || height_ <= 0 || alpha_ == 0) return;
    for (int y = clip.y0; y < clip.y1; ++y) drawRow(target, firstRow, y, clip.x0, clip.x1);
}

void AffineBlit::drawRow(cairo_surface_t* target, int firstRow, int y, int left, int right) const {
    const cairo_matrix_t& m = toPicture_;
    const double cy = y + 0.5;
    // u and v at pixel centre x + 0.5 are linear in x: keep the x range where both lie within
    // the picture and the half texel past its edge that still fades in.
    double first = left;
    double last = right;
    auto keep = [&](double at0, double slope, double max) {
        if (std::fabs(slope) < 1e-12) {
            if (at0 <= -0.5 || at0 >= max) last = first;
            return;
        }
        // Solves for the pixel where the coordinate reaches each limit. With slope 2, at0 = 0 and
        // max = 100.5, a is −0.75 and b is 49.75, so the range becomes −1 up to, not including,
        // 51. Pixels gained by the rounding sample as 0 and are skipped.
        double a = (-0.5 - at0) / slope - 0.5;
        double b = (max - at0) / slope - 0.5;
        if (a > b) std::swap(a, b);
        first = std::max(first, std::floor(a));
        last = std::min(last, std::ceil(b) + 1);
    };
    keep(m.xy * cy + m.x0, m.xx, width_ + 0.5);
    keep(m.yy * cy + m.y0, m.yx, height_ + 0.5);
    const int x0 = static_cast<int>(std::max(first, static_cast<double>(left)));
    const int x1 = static_cast<int>(std::min(last, static_cast<double>(right)));
    if (x1 <= x0) return;
    const double cx = x0 + 0.5;
    // The clamp keeps the fixed-point value within 32 bits: 30000 × 65536 = 1966080000.
    auto fixed = [](double v) { return static_cast<std::int32_t>(std::llround(std::clamp(v, -30000.0, 30000.0) * kOne)); };
    std::int32_t u = fixed(m.xx * cx + m.xy * cy + m.x0);
    std::int32_t v = fixed(m.yx * cx + m.yy * cy + m.y0);
    const auto du = static_cast<std::int32_t>(std::llround(m.xx * kOne));
    const auto dv = static_cast<std::int32_t>(std::llround(m.yx * kOne));
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target) +
                                                 static_cast<std::ptrdiff_t>(y - firstRow) * cairo_image_surface_get_stride(target));
    for (int x = x0; x < x1; ++x, u += du, v += dv) {
        std::uint32_t s = sample(u, v);
        if (alpha_ < 255) s = scale(s, alpha_);
        if (s == 0) continue;
        std::uint32_t& d = out[x];
        if (additive_) {
            d = addSaturated(s, d);
        } else {
            const std::uint32_t sa = s >> 24;
            // Premultiplied channels do not exceed their alpha, so this sum stays within 255. With
            // sa = 128, a source channel of 100 over 200 gives 100 + 200 × 127 / 255 = 200.
            d = sa == 255 ? s : s + scale(d, 255 - sa);
        }
    }
}

}  // namespace engine
