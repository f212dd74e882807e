#include "engine/render/AffineBlit.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WHIRLIGO_X86 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace engine {

namespace {

constexpr double kOne = 65536.0;

// Texels to 16.16, nearest, halves away from zero (as llround, without the call).
inline std::int32_t toFixed(double texels) {
    const double v = std::clamp(texels, -30000.0, 30000.0) * kOne;
    return static_cast<std::int32_t>(v >= 0 ? v + 0.5 : v - 0.5);
}

/// What every path reads: the picture and one run of target pixels along a row.
struct Picture {
    const unsigned char* pixels;
    int width;
    int height;
    int stride;
    bool opaque;
    /// Per tile of kTile x kTile texels, non-zero where all of it is transparent; or null.
    const unsigned char* clearTiles;
    int tilesAcross;
};

constexpr int kTileShift = 3;

// Whether every texel the samples from (u, v) over `steps` more steps of (du, dv) read is
// transparent: the line's box, one texel wider, lies on transparent tiles or off the picture.
inline bool clearAlong(const Picture& p, std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int steps) {
    if (!p.clearTiles) return false;
    const int xa = (u - 32768) >> 16, xb = (u + steps * du - 32768) >> 16;
    const int ya = (v - 32768) >> 16, yb = (v + steps * dv - 32768) >> 16;
    const int x0 = std::max(std::min(xa, xb), 0), x1 = std::min(std::max(xa, xb) + 1, p.width - 1);
    const int y0 = std::max(std::min(ya, yb), 0), y1 = std::min(std::max(ya, yb) + 1, p.height - 1);
    for (int ty = y0 >> kTileShift; ty <= y1 >> kTileShift && y0 <= y1; ++ty) {
        for (int tx = x0 >> kTileShift; tx <= x1 >> kTileShift && x0 <= x1; ++tx) {
            if (!p.clearTiles[static_cast<std::ptrdiff_t>(ty) * p.tilesAcross + tx]) return false;
        }
    }
    return true;
}

struct Run {
    std::int32_t u;
    std::int32_t v;
    std::int32_t du;
    std::int32_t dv;
    std::uint32_t* out;
    int count;
    std::uint32_t alpha;
    bool additive;
};

// Two channels at once: 0x00RR00BB and 0x00AA00GG.
inline std::uint32_t lerpPairs(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t lo = ((a & 0x00ff00ffu) * (256 - w) + (b & 0x00ff00ffu) * w) >> 8;
    const std::uint32_t hi = (((a >> 8) & 0x00ff00ffu) * (256 - w) + ((b >> 8) & 0x00ff00ffu) * w) >> 8;
    return (lo & 0x00ff00ffu) | ((hi & 0x00ff00ffu) << 8);
}

// Every channel times f / 255, rounded, f 0–255.
inline std::uint32_t scale(std::uint32_t px, std::uint32_t f) {
    std::uint32_t lo = (px & 0x00ff00ffu) * f + 0x00800080u;
    lo = ((lo + ((lo >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t hi = ((px >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    hi = (hi + ((hi >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return lo | hi;
}

inline std::uint32_t addSaturated(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= std::min<std::uint32_t>(((a >> shift) & 255) + ((b >> shift) & 255), 255) << shift;
    }
    return out;
}

inline std::uint32_t texel(const Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
    const std::uint32_t px = reinterpret_cast<const std::uint32_t*>(p.pixels + static_cast<std::ptrdiff_t>(y) * p.stride)[x];
    return p.opaque ? px | 0xff000000u : px;
}

struct Position {
    int x;
    int y;
    std::uint32_t wx;
    std::uint32_t wy;
    bool inside;
};

// u, v in 16.16 texels, texel centres on halves; weights of 8 bits.
inline Position locate(const Picture& p, std::int32_t u, std::int32_t v) {
    const std::int32_t su = u - 32768;
    const std::int32_t sv = v - 32768;
    const int x = su >> 16;
    const int y = sv >> 16;
    return Position{x, y, (static_cast<std::uint32_t>(su) >> 8) & 0xffu, (static_cast<std::uint32_t>(sv) >> 8) & 0xffu,
                    static_cast<unsigned>(x) < static_cast<unsigned>(p.width - 1) &&
                        static_cast<unsigned>(y) < static_cast<unsigned>(p.height - 1)};
}

std::uint32_t samplePlain(const Picture& p, std::int32_t u, std::int32_t v) {
    const Position at = locate(p, u, v);
    std::uint32_t t00, t10, t01, t11;
    if (at.inside) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(p.pixels + static_cast<std::ptrdiff_t>(at.y) * p.stride) + at.x;
        const auto* next = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(row) + p.stride);
        const std::uint32_t fill = p.opaque ? 0xff000000u : 0;
        t00 = row[0] | fill;
        t10 = row[1] | fill;
        t01 = next[0] | fill;
        t11 = next[1] | fill;
        if ((t00 | t10 | t01 | t11) == 0) return 0;
    } else {
        t00 = texel(p, at.x, at.y);
        t10 = texel(p, at.x + 1, at.y);
        t01 = texel(p, at.x, at.y + 1);
        t11 = texel(p, at.x + 1, at.y + 1);
    }
    return lerpPairs(lerpPairs(t00, t01, at.wy), lerpPairs(t10, t11, at.wy), at.wx);
}

inline void blendOne(std::uint32_t s, std::uint32_t alpha, bool additive, std::uint32_t& d) {
    if (alpha < 255) s = scale(s, alpha);
    if (s == 0) return;
    if (additive) {
        d = addSaturated(s, d);
    } else {
        const std::uint32_t sa = s >> 24;
        d = sa == 255 ? s : s + scale(d, 255 - sa);
    }
}

template <std::uint32_t (*Sample)(const Picture&, std::int32_t, std::int32_t)>
void runOneByOne(const Picture& p, Run& r, int n) {
    for (int i = 0; i < n; ++i, r.u += r.du, r.v += r.dv) blendOne(Sample(p, r.u, r.v), r.alpha, r.additive, r.out[i]);
    r.out += n;
    r.count -= n;
}

void rowPlain(const Picture& p, Run& r) { runOneByOne<samplePlain>(p, r, r.count); }

#if defined(WHIRLIGO_X86)

// The four channels of two neighbouring texels in one register.
std::uint32_t sampleSse2(const Picture& p, std::int32_t u, std::int32_t v) {
    const Position at = locate(p, u, v);
    __m128i top;
    __m128i bottom;
    if (at.inside) {
        const unsigned char* row = p.pixels + static_cast<std::ptrdiff_t>(at.y) * p.stride + 4 * static_cast<std::ptrdiff_t>(at.x);
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + p.stride));
        if (!p.opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), _mm_setzero_si128())) == 0xffff) return 0;
        if (p.opaque) {
            const __m128i fill = _mm_set1_epi32(static_cast<int>(0xff000000u));
            top = _mm_or_si128(top, fill);
            bottom = _mm_or_si128(bottom, fill);
        }
    } else {
        top = _mm_set_epi32(0, 0, static_cast<int>(texel(p, at.x + 1, at.y)), static_cast<int>(texel(p, at.x, at.y)));
        bottom = _mm_set_epi32(0, 0, static_cast<int>(texel(p, at.x + 1, at.y + 1)), static_cast<int>(texel(p, at.x, at.y + 1)));
    }
    const __m128i zero = _mm_setzero_si128();
    top = _mm_unpacklo_epi8(top, zero);
    bottom = _mm_unpacklo_epi8(bottom, zero);
    const __m128i column = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - at.wy))),
                                                        _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(at.wy)))),
                                          8);
    const __m128i weights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - at.wx)), _mm_set1_epi16(static_cast<short>(at.wx)));
    const __m128i weighted = _mm_mullo_epi16(column, weights);
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
}

void rowSse2(const Picture& p, Run& r) { runOneByOne<sampleSse2>(p, r, r.count); }

// The wide paths hold each pixel's channels as two words of 16-bit lanes: R and B in one,
// A and G in the other, so the same multiplies and shifts as lerpPairs and scale give the
// same bits as the paths above, several pixels a step.

#define WHIRLIGO_AVX2 __attribute__((target("avx2"), always_inline)) inline

struct Split {
    __m256i lo;
    __m256i hi;
};

WHIRLIGO_AVX2 Split split(__m256i px) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    return {_mm256_and_si256(px, mask), _mm256_and_si256(_mm256_srli_epi32(px, 8), mask)};
}

WHIRLIGO_AVX2 __m256i join(const Split& s) { return _mm256_or_si256(s.lo, _mm256_slli_epi16(s.hi, 8)); }

WHIRLIGO_AVX2 __m256i lerp(__m256i a, __m256i b, __m256i w, __m256i iw) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, iw), _mm256_mullo_epi16(b, w)), 8);
}

WHIRLIGO_AVX2 Split lerp(const Split& a, const Split& b, __m256i w) {
    const __m256i iw = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    return {lerp(a.lo, b.lo, w, iw), lerp(a.hi, b.hi, w, iw)};
}

WHIRLIGO_AVX2 __m256i scale(__m256i x, __m256i f) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Both 16-bit halves of each lane: the 8-bit weight in bits 8-15 of a 16.16 position.
WHIRLIGO_AVX2 __m256i weight(__m256i position) {
    const __m256i w = _mm256_and_si256(_mm256_srli_epi32(position, 8), _mm256_set1_epi32(0xff));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// The samples at su, sv (16.16, less half a texel) of texels t00..t11.
WHIRLIGO_AVX2 Split sample(__m256i su, __m256i sv, __m256i t00, __m256i t10, __m256i t01, __m256i t11) {
    const __m256i wy = weight(sv);
    return lerp(lerp(split(t00), split(t01), wy), lerp(split(t10), split(t11), wy), weight(su));
}

// The samples blended into d.
WHIRLIGO_AVX2 __m256i blend(__m256i su, __m256i sv, __m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i d, const Run& r) {
    Split s = sample(su, sv, t00, t10, t01, t11);
    if (r.alpha < 255) {
        const __m256i f = _mm256_set1_epi16(static_cast<short>(r.alpha));
        s = {scale(s.lo, f), scale(s.hi, f)};
    }
    if (r.additive) return _mm256_adds_epu8(join(s), d);
    const __m256i sa = _mm256_srli_epi32(s.hi, 16);
    const __m256i f = _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_or_si256(sa, _mm256_slli_epi32(sa, 16)));
    const Split under = split(d);
    return _mm256_add_epi32(join(s), join(Split{scale(under.lo, f), scale(under.hi, f)}));
}

// The texel pairs at eight byte offsets, each read as one 64-bit word: their left and right texels.
WHIRLIGO_AVX2 void gatherPairs(const long long* base, __m256i offsets, __m256i fill, __m256i& left, __m256i& right) {
    const __m256i evenOdd = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(offsets), 1), evenOdd);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(offsets, 1), 1), evenOdd);
    left = _mm256_or_si256(_mm256_permute2x128_si256(a, b, 0x20), fill);
    right = _mm256_or_si256(_mm256_permute2x128_si256(a, b, 0x31), fill);
}

WHIRLIGO_AVX2 __m256i within(__m256i v, int lowest, int highest) {
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(lowest - 1)), _mm256_cmpgt_epi32(_mm256_set1_epi32(highest + 1), v));
}

// The texels at word offsets where `valid`, transparent elsewhere.
WHIRLIGO_AVX2 __m256i maskedTexels(const int* base, __m256i offsets, __m256i valid, __m256i fill) {
    return _mm256_or_si256(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, offsets, valid, 4), _mm256_and_si256(fill, valid));
}

// Up to eight pixels, `live` of them, any of whose texels may lie off the picture: those
// read as transparent, through masked gathers; the pixels past `live` are left alone.
__attribute__((target("avx2"))) void edgeGroupAvx2(const Picture& p, Run& r, int live) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i su = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(r.u), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.du))),
                                        _mm256_set1_epi32(32768));
    const __m256i sv = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(r.v), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.dv))),
                                        _mm256_set1_epi32(32768));
    const __m256i x = _mm256_srai_epi32(su, 16);
    const __m256i y = _mm256_srai_epi32(sv, 16);
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(live), lanes);
    const __m256i left = _mm256_and_si256(mask, within(x, 0, p.width - 1));
    const __m256i right = _mm256_and_si256(mask, within(x, -1, p.width - 2));
    const __m256i top = within(y, 0, p.height - 1);
    const __m256i bottom = within(y, -1, p.height - 2);
    const int words = p.stride / 4;
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(words)), x);
    const auto* base = reinterpret_cast<const int*>(p.pixels);
    const __m256i fill = _mm256_set1_epi32(p.opaque ? static_cast<int>(0xff000000u) : 0);
    const __m256i below = _mm256_add_epi32(at, _mm256_set1_epi32(words));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i t00 = maskedTexels(base, at, _mm256_and_si256(left, top), fill);
    const __m256i t10 = maskedTexels(base, _mm256_add_epi32(at, one), _mm256_and_si256(right, top), fill);
    const __m256i t01 = maskedTexels(base, below, _mm256_and_si256(left, bottom), fill);
    const __m256i t11 = maskedTexels(base, _mm256_add_epi32(below, one), _mm256_and_si256(right, bottom), fill);
    auto* out = reinterpret_cast<int*>(r.out);
    _mm256_maskstore_epi32(out, mask, blend(su, sv, t00, t10, t01, t11, _mm256_maskload_epi32(out, mask), r));
    r.u += live * r.du;
    r.v += live * r.dv;
    r.out += live;
    r.count -= live;
}

// Eight pixels a step.
__attribute__((target("avx2"))) void rowAvx2(const Picture& p, Run& r) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i lastX = _mm256_set1_epi32(p.width - 1);
    const __m256i lastY = _mm256_set1_epi32(p.height - 1);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i fill = _mm256_set1_epi32(p.opaque ? static_cast<int>(0xff000000u) : 0);
    const __m256i stride = _mm256_set1_epi32(p.stride);
    const auto* base = reinterpret_cast<const long long*>(p.pixels);
    const bool covers = r.alpha == 255 && !r.additive;
    const __m256i opaqueAlpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    while (r.count >= 8) {
        const __m256i su = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(r.u), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.du))), half);
        const __m256i sv = _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(r.v), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.dv))), half);
        const __m256i x = _mm256_srai_epi32(su, 16);
        const __m256i y = _mm256_srai_epi32(sv, 16);
        const __m256i inside = _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x, minusOne), _mm256_cmpgt_epi32(lastX, x)),
                                                _mm256_and_si256(_mm256_cmpgt_epi32(y, minusOne), _mm256_cmpgt_epi32(lastY, y)));
        if (_mm256_movemask_epi8(inside) != -1) {
            edgeGroupAvx2(p, r, 8);
            continue;
        }
        if (clearAlong(p, r.u, r.v, r.du, r.dv, 7)) {
            r.u += 8 * r.du;
            r.v += 8 * r.dv;
            r.out += 8;
            r.count -= 8;
            continue;
        }
        // Each row's texel pair as one 64-bit word, four pixels a gather, then split.
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), _mm256_slli_epi32(x, 2));
        const __m256i below = _mm256_add_epi32(at, stride);
        __m256i t00, t10, t01, t11;
        gatherPairs(base, at, fill, t00, t10);
        gatherPairs(base, below, fill, t01, t11);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(t00, t10), _mm256_or_si256(t01, t11));
        const __m256i all = _mm256_and_si256(_mm256_and_si256(t00, t10), _mm256_and_si256(t01, t11));
        auto* out = reinterpret_cast<__m256i*>(r.out);
        if (covers && _mm256_testc_si256(all, opaqueAlpha)) {
            // Opaque texels sample to opaque pixels, which cover what lies under them exactly.
            _mm256_storeu_si256(out, join(sample(su, sv, t00, t10, t01, t11)));
        } else if (!_mm256_testz_si256(any, any)) {
            _mm256_storeu_si256(out, blend(su, sv, t00, t10, t01, t11, _mm256_loadu_si256(out), r));
        }
        r.u += 8 * r.du;
        r.v += 8 * r.dv;
        r.out += 8;
        r.count -= 8;
    }
    if (r.count > 0) edgeGroupAvx2(p, r, r.count);
}

#undef WHIRLIGO_AVX2
#endif

#if defined(__aarch64__)

// The wide path of arm64: the same 16-bit lane arithmetic as the x86 ones, four pixels a step.
struct SplitNeon {
    uint16x8_t lo;
    uint16x8_t hi;
};

inline SplitNeon splitNeon(uint32x4_t px) {
    const uint32x4_t mask = vdupq_n_u32(0x00ff00ffu);
    return {vreinterpretq_u16_u32(vandq_u32(px, mask)), vreinterpretq_u16_u32(vandq_u32(vshrq_n_u32(px, 8), mask))};
}

inline uint32x4_t joinNeon(const SplitNeon& s) {
    return vorrq_u32(vreinterpretq_u32_u16(s.lo), vreinterpretq_u32_u16(vshlq_n_u16(s.hi, 8)));
}

inline uint16x8_t lerpNeon(uint16x8_t a, uint16x8_t b, uint16x8_t w, uint16x8_t iw) {
    return vshrq_n_u16(vmlaq_u16(vmulq_u16(a, iw), b, w), 8);
}

inline SplitNeon lerpNeon(const SplitNeon& a, const SplitNeon& b, uint16x8_t w) {
    const uint16x8_t iw = vsubq_u16(vdupq_n_u16(256), w);
    return {lerpNeon(a.lo, b.lo, w, iw), lerpNeon(a.hi, b.hi, w, iw)};
}

inline uint16x8_t scaleNeon(uint16x8_t x, uint16x8_t f) {
    const uint16x8_t t = vmlaq_u16(vdupq_n_u16(0x80), x, f);
    return vshrq_n_u16(vsraq_n_u16(t, t, 8), 8);
}

inline uint16x8_t weightNeon(int32x4_t position) {
    const uint32x4_t w = vandq_u32(vshrq_n_u32(vreinterpretq_u32_s32(position), 8), vdupq_n_u32(0xffu));
    return vreinterpretq_u16_u32(vorrq_u32(w, vshlq_n_u32(w, 16)));
}

inline uint32x4_t blendNeon(int32x4_t su, int32x4_t sv, uint32x4_t t00, uint32x4_t t10, uint32x4_t t01, uint32x4_t t11,
                            uint32x4_t d, const Run& r) {
    const uint16x8_t wy = weightNeon(sv);
    SplitNeon s = lerpNeon(lerpNeon(splitNeon(t00), splitNeon(t01), wy), lerpNeon(splitNeon(t10), splitNeon(t11), wy), weightNeon(su));
    if (r.alpha < 255) {
        const uint16x8_t f = vdupq_n_u16(static_cast<std::uint16_t>(r.alpha));
        s = {scaleNeon(s.lo, f), scaleNeon(s.hi, f)};
    }
    if (r.additive) return vreinterpretq_u32_u8(vqaddq_u8(vreinterpretq_u8_u32(joinNeon(s)), vreinterpretq_u8_u32(d)));
    const uint32x4_t sa = vshrq_n_u32(vreinterpretq_u32_u16(s.hi), 16);
    const uint16x8_t f = vsubq_u16(vdupq_n_u16(255), vreinterpretq_u16_u32(vorrq_u32(sa, vshlq_n_u32(sa, 16))));
    const SplitNeon under = splitNeon(d);
    return vaddq_u32(joinNeon(s), joinNeon(SplitNeon{scaleNeon(under.lo, f), scaleNeon(under.hi, f)}));
}

// Up to four pixels, `live` of them, with texels read one by one (off the picture as
// transparent); the pixels past `live` are left alone.
void edgeGroupNeon(const Picture& p, Run& r, int live) {
    std::uint32_t t00[4] = {}, t10[4] = {}, t01[4] = {}, t11[4] = {}, d[4] = {};
    std::int32_t su[4] = {}, sv[4] = {};
    for (int i = 0; i < live; ++i) {
        su[i] = r.u + i * r.du - 32768;
        sv[i] = r.v + i * r.dv - 32768;
        const int x = su[i] >> 16, y = sv[i] >> 16;
        t00[i] = texel(p, x, y);
        t10[i] = texel(p, x + 1, y);
        t01[i] = texel(p, x, y + 1);
        t11[i] = texel(p, x + 1, y + 1);
        d[i] = r.out[i];
    }
    std::uint32_t out[4];
    vst1q_u32(out, blendNeon(vld1q_s32(su), vld1q_s32(sv), vld1q_u32(t00), vld1q_u32(t10), vld1q_u32(t01), vld1q_u32(t11),
                             vld1q_u32(d), r));
    for (int i = 0; i < live; ++i) r.out[i] = out[i];
    r.u += live * r.du;
    r.v += live * r.dv;
    r.out += live;
    r.count -= live;
}

// The texel pairs of each row are read as one 64-bit word and split into left and right.
void rowNeon(const Picture& p, Run& r) {
    const int32x4_t lanes = {0, 1, 2, 3};
    const int32x4_t half = vdupq_n_s32(32768);
    const int32x4_t lastX = vdupq_n_s32(p.width - 1);
    const int32x4_t lastY = vdupq_n_s32(p.height - 1);
    const uint32x4_t fill = vdupq_n_u32(p.opaque ? 0xff000000u : 0);
    while (r.count >= 4) {
        const int32x4_t su = vsubq_s32(vmlaq_s32(vdupq_n_s32(r.u), lanes, vdupq_n_s32(r.du)), half);
        const int32x4_t sv = vsubq_s32(vmlaq_s32(vdupq_n_s32(r.v), lanes, vdupq_n_s32(r.dv)), half);
        const int32x4_t x = vshrq_n_s32(su, 16);
        const int32x4_t y = vshrq_n_s32(sv, 16);
        const uint32x4_t inside = vandq_u32(vandq_u32(vcgeq_s32(x, vdupq_n_s32(0)), vcltq_s32(x, lastX)),
                                            vandq_u32(vcgeq_s32(y, vdupq_n_s32(0)), vcltq_s32(y, lastY)));
        if (vminvq_u32(inside) == 0) {
            edgeGroupNeon(p, r, 4);
            continue;
        }
        if (clearAlong(p, r.u, r.v, r.du, r.dv, 3)) {
            r.u += 4 * r.du;
            r.v += 4 * r.dv;
            r.out += 4;
            r.count -= 4;
            continue;
        }
        const int xs[4] = {vgetq_lane_s32(x, 0), vgetq_lane_s32(x, 1), vgetq_lane_s32(x, 2), vgetq_lane_s32(x, 3)};
        const int ys[4] = {vgetq_lane_s32(y, 0), vgetq_lane_s32(y, 1), vgetq_lane_s32(y, 2), vgetq_lane_s32(y, 3)};
        const auto row = [&](int lane, int below) {
            return vld1_u32(reinterpret_cast<const std::uint32_t*>(p.pixels + static_cast<std::ptrdiff_t>(ys[lane] + below) * p.stride) +
                            xs[lane]);
        };
        const uint32x4_t top01 = vcombine_u32(row(0, 0), row(1, 0));
        const uint32x4_t top23 = vcombine_u32(row(2, 0), row(3, 0));
        const uint32x4_t bottom01 = vcombine_u32(row(0, 1), row(1, 1));
        const uint32x4_t bottom23 = vcombine_u32(row(2, 1), row(3, 1));
        const uint32x4_t t00 = vorrq_u32(vuzp1q_u32(top01, top23), fill);
        const uint32x4_t t10 = vorrq_u32(vuzp2q_u32(top01, top23), fill);
        const uint32x4_t t01 = vorrq_u32(vuzp1q_u32(bottom01, bottom23), fill);
        const uint32x4_t t11 = vorrq_u32(vuzp2q_u32(bottom01, bottom23), fill);
        if (vmaxvq_u32(vorrq_u32(vorrq_u32(t00, t10), vorrq_u32(t01, t11))) != 0) {
            vst1q_u32(r.out, blendNeon(su, sv, t00, t10, t01, t11, vld1q_u32(r.out), r));
        }
        r.u += 4 * r.du;
        r.v += 4 * r.dv;
        r.out += 4;
        r.count -= 4;
    }
    if (r.count > 0) edgeGroupNeon(p, r, r.count);
}

#endif

using Row = void (*)(const Picture&, Run&);

Row rowFor(AffineBlit::Path path) {
    switch (path) {
#if defined(WHIRLIGO_X86)
        case AffineBlit::Path::Sse2: return rowSse2;
        case AffineBlit::Path::Avx2: return rowAvx2;
#elif defined(__aarch64__)
        case AffineBlit::Path::Neon: return rowNeon;
#endif
        default: return rowPlain;
    }
}

}  // namespace

bool AffineBlit::supported(Path path) {
#if defined(WHIRLIGO_X86)
    switch (path) {
        case Path::Plain: return true;
        case Path::Sse2: return __builtin_cpu_supports("sse2");
        case Path::Avx2: return __builtin_cpu_supports("avx2");
        case Path::Neon: return false;
    }
    return false;
#elif defined(__aarch64__)
    return path == Path::Plain || path == Path::Neon;
#else
    return path == Path::Plain;
#endif
}

AffineBlit::Path AffineBlit::best() {
    static const Path path = [] {
        for (Path p : {Path::Avx2, Path::Sse2, Path::Neon}) {
            if (supported(p)) return p;
        }
        return Path::Plain;
    }();
    return path;
}

namespace {
const cairo_user_data_key_t kSpansKey{};
}  // namespace

void AffineBlit::prepare(cairo_surface_t* picture, unsigned version) {
    if (cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) return;
    const auto* known = static_cast<const Spans*>(cairo_surface_get_user_data(picture, &kSpansKey));
    if (known && known->version == version) return;
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* pixels = cairo_image_surface_get_data(picture);
    constexpr int tile = Spans::kTile;
    static_assert(tile == 1 << kTileShift);
    auto* spans = new Spans();
    spans->version = version;
    spans->tilesAcross = (width + tile - 1) / tile;
    spans->tilesDown = (height + tile - 1) / tile;
    spans->clearTile.assign(static_cast<std::size_t>(spans->tilesAcross) * spans->tilesDown, 1);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if (row[x] != 0) spans->clearTile[static_cast<std::size_t>(y / tile * spans->tilesAcross + x / tile)] = 0;
        }
    }
    if (cairo_surface_set_user_data(picture, &kSpansKey, spans, destroySpans) != CAIRO_STATUS_SUCCESS) delete spans;
}

AffineBlit::AffineBlit(cairo_surface_t* picture, const cairo_matrix_t& deviceToPicture, double alpha, bool additive, Path path)
    : pixels_(cairo_image_surface_get_data(picture)),
      width_(cairo_image_surface_get_width(picture)),
      height_(cairo_image_surface_get_height(picture)),
      stride_(cairo_image_surface_get_stride(picture)),
      opaque_(cairo_image_surface_get_format(picture) == CAIRO_FORMAT_RGB24),
      toPicture_(deviceToPicture),
      alpha_(static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255.0))),
      additive_(additive),
      path_(supported(path) ? path : best()),
      du_(static_cast<std::int32_t>(std::llround(deviceToPicture.xx * kOne))),
      dv_(static_cast<std::int32_t>(std::llround(deviceToPicture.yx * kOne))),
      perStepU_(std::fabs(deviceToPicture.xx) < 1e-12 ? 0 : 1 / deviceToPicture.xx),
      perStepV_(std::fabs(deviceToPicture.yx) < 1e-12 ? 0 : 1 / deviceToPicture.yx),
      spans_(opaque_ ? nullptr : static_cast<const Spans*>(cairo_surface_get_user_data(picture, &kSpansKey))) {
    if (spans_ && (spans_->tilesAcross * Spans::kTile < width_ || spans_->tilesDown * Spans::kTile < height_)) spans_ = nullptr;
}

void AffineBlit::draw(cairo_surface_t* target, int firstRow, const PixelRect& clip) const {
    if (clip.empty() || width_ <= 0 || height_ <= 0 || alpha_ == 0) return;
    unsigned char* rows = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = clip.y0; y < clip.y1; ++y) {
        drawRow(reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y - firstRow) * stride), y, clip.x0, clip.x1);
    }
}

void AffineBlit::drawRow(std::uint32_t* out, int y, int left, int right) const {
    const cairo_matrix_t& m = toPicture_;
    const double cy = y + 0.5;
    // u and v at pixel centre x + 0.5 are linear in x: keep the x range where both lie within
    // the picture and the half texel past its edge that still fades in.
    double first = left;
    double last = right;
    auto keep = [&](double at0, double slope, double perStep, double max) {
        if (std::fabs(slope) < 1e-12) {
            if (at0 <= -0.5 || at0 >= max) last = first;
            return;
        }
        double a = (-0.5 - at0) * perStep - 0.5;
        double b = (max - at0) * perStep - 0.5;
        if (a > b) std::swap(a, b);
        first = std::max(first, std::floor(a));
        last = std::min(last, std::ceil(b) + 1);
    };
    keep(m.xy * cy + m.x0, m.xx, perStepU_, width_ + 0.5);
    keep(m.yy * cy + m.y0, m.yx, perStepV_, height_ + 0.5);
    int x0 = static_cast<int>(std::max(first, static_cast<double>(left)));
    int x1 = static_cast<int>(std::min(last, static_cast<double>(right)));
    if (x1 <= x0) return;
    const double cx = x0 + 0.5;
    std::int32_t u = toFixed(m.xx * cx + m.xy * cy + m.x0);
    std::int32_t v = toFixed(m.yx * cx + m.yy * cy + m.y0);
    const Picture picture{pixels_, width_, height_, stride_, opaque_, spans_ ? spans_->clearTile.data() : nullptr,
                          spans_ ? spans_->tilesAcross : 0};
    // The picture's transparent surround draws nothing: skip it at both ends of the row.
    constexpr int kStep = 8;
    while (x1 - x0 >= kStep && clearAlong(picture, u, v, du_, dv_, kStep - 1)) x0 += kStep, u += kStep * du_, v += kStep * dv_;
    while (x1 - x0 >= kStep && clearAlong(picture, u + (x1 - x0 - kStep) * du_, v + (x1 - x0 - kStep) * dv_, du_, dv_, kStep - 1)) {
        x1 -= kStep;
    }
    Run run{u, v, du_, dv_, out + x0, x1 - x0, alpha_, additive_};
    rowFor(path_)(picture, run);
}

}  // namespace engine
