#include "engine/render/AffineBlit.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 intrinsics start from deliberately undefined registers, which it then
// warns of where they inline.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define WHIRLIGO_X86 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace engine {

namespace {

constexpr double kOne = 65536.0;
// Texel centres lie on halves: a sample's left column is floor(u - half).
constexpr std::int32_t kHalf = 32768;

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
    /// Per tile, with the border, the distance in tiles to a visible one; or null.
    const unsigned char* clearance;
    int tilesAcross;
    int tilesDown;
};

constexpr int kTileShift = 2;

/// `count` target pixels from `out`, whose first sample lies at u, v (16.16 texels) and each
/// next one a step of du, dv further; `inverseDu` is 1 / |du|, 0 where du is.
struct Run {
    std::int32_t u;
    std::int32_t v;
    std::int32_t du;
    std::int32_t dv;
    double inverseDu;
    double inverseDv;
    std::uint32_t* out;
    int count;
    std::uint32_t alpha;
    bool additive;
};

/// Steps of a run, [first, last).
struct Steps {
    int first;
    int last;
};

// floor(num / den) for num >= 0, den > 0: the double estimate is off by one at most, then mended.
inline std::int64_t floorDiv(std::int64_t num, std::int64_t den, double inverse) {
    auto q = static_cast<std::int64_t>(static_cast<double>(num) * inverse);
    while (q > 0 && q * den > num) --q;
    while ((q + 1) * den <= num) ++q;
    return q;
}

// The steps i of [0, n) at which lo <= s + i * ds <= hi; an empty answer is {n, n}.
Steps stepsWithin(std::int64_t s, std::int64_t ds, double inverse, std::int64_t lo, std::int64_t hi, int n) {
    const Steps none{n, n};
    if (lo > hi) return none;
    if (ds == 0) return s >= lo && s <= hi ? Steps{0, n} : none;
    if (ds < 0) {
        s = -s;
        ds = -ds;
        std::swap(lo, hi);
        lo = -lo;
        hi = -hi;
    }
    if (s > hi) return none;
    const std::int64_t first = s >= lo ? 0 : floorDiv(lo - s + ds - 1, ds, inverse);
    const std::int64_t last = floorDiv(hi - s, ds, inverse) + 1;
    if (first >= n || last <= first) return none;
    return Steps{static_cast<int>(first), static_cast<int>(std::min<std::int64_t>(last, n))};
}

inline Steps overlap(Steps a, Steps b, int n) {
    const Steps both{std::max(a.first, b.first), std::min(a.last, b.last)};
    return both.first < both.last ? both : Steps{n, n};
}

// The steps whose samples read only texels of the picture: their left column within
// 0..width - 2 and their top row within 0..height - 2.
Steps insideSteps(const Picture& p, const Run& r) {
    const Steps across = stepsWithin(std::int64_t{r.u} - kHalf, r.du, r.inverseDu, 0, (std::int64_t{p.width - 1} << 16) - 1, r.count);
    const Steps down = stepsWithin(std::int64_t{r.v} - kHalf, r.dv, r.inverseDv, 0, (std::int64_t{p.height - 1} << 16) - 1, r.count);
    return overlap(across, down, r.count);
}

// Steps i >= 0 after which s + i * ds, s within lo..hi, still is: its floor is exact or one
// too few. (No division: this runs often, and one too few only costs a sample drawn in vain.)
inline double stepsIn(std::int64_t s, std::int32_t ds, double inverse, std::int64_t lo, std::int64_t hi) {
    if (ds == 0) return 1e9;
    return static_cast<double>(ds > 0 ? hi - s : s - lo) * inverse;
}

// How many samples from step `at` on surely read only transparent texels: the clear tiles
// around the sample's tile reach `distance - 1` tiles every way.
inline int clearSteps(const Picture& p, const Run& r, int at) {
    if (!p.clearance) return 0;
    const std::int64_t su = std::int64_t{r.u} + std::int64_t{at} * r.du - kHalf;
    const std::int64_t sv = std::int64_t{r.v} + std::int64_t{at} * r.dv - kHalf;
    const std::int64_t tx = ((su >> 16) >> kTileShift) + 1;
    const std::int64_t ty = ((sv >> 16) >> kTileShift) + 1;
    if (tx < 0 || ty < 0 || tx >= p.tilesAcross || ty >= p.tilesDown) return 0;
    const std::int64_t d = p.clearance[ty * p.tilesAcross + tx];
    if (d == 0) return 0;
    // Tile t covers texels from (t - 1) * kTile, for the border; a sample reads its column
    // and the next, so its left column may reach the box's last but one.
    const std::int64_t left = (tx - d) << (kTileShift + 16), right = ((((tx + d - 1) << kTileShift) - 1) << 16) - 1;
    const std::int64_t top = (ty - d) << (kTileShift + 16), bottom = ((((ty + d - 1) << kTileShift) - 1) << 16) - 1;
    if (su > right || sv > bottom) return 0;
    const double steps = std::min(stepsIn(su, r.du, r.inverseDu, left, right), stepsIn(sv, r.dv, r.inverseDv, top, bottom));
    return static_cast<int>(std::min(steps + 1, static_cast<double>(r.count - at)));
}

/// Samples `count` from step `at` of a run; all of them read only the picture's texels when `inside`.
struct Stride {
    int at;
    int count;
    bool inside;
};

/// Walks a run `width` samples a stride where they read only the picture's texels, in checked
/// strides where they may not, and jumps over what surely draws nothing: tested at the
/// start and after each stride that drew nothing, so that the picture's opaque middle costs no
/// tests. (A loop over strides, not one taking the drawing as a call-back, so that a path's
/// drawing inlines into its own loop with its own instruction set.)
class Walk {
public:
    Walk(const Picture& p, const Run& r, int width) : p_(p), r_(r), width_(width), inside_(insideSteps(p, r)) {}

    [[gnu::always_inline]] bool next(Stride& s) {
        if (probe_) {
            for (int clear = 0; at_ < r_.count && (clear = clearSteps(p_, r_, at_)) > 0;) at_ += clear;
        }
        if (at_ >= r_.count) return false;
        if (at_ >= inside_.first && at_ < inside_.last) {
            s = Stride{at_, std::min(width_, inside_.last - at_), true};
        } else {
            s = Stride{at_, std::min(r_.count - at_, at_ < inside_.first ? std::min(width_, inside_.first - at_) : width_), false};
        }
        at_ += s.count;
        return true;
    }

    /// Whether the last stride drew anything.
    void drew(bool any) { probe_ = !any; }

private:
    const Picture& p_;
    const Run& r_;
    int width_;
    Steps inside_;
    int at_ = 0;
    bool probe_ = true;
};

// The bilinear weights have 7 bits, as pixman's: a column's weighted texels then fit a signed
// 16-bit lane (255 * 128), which the wide paths' byte multiply-adds and rounding high
// multiplies need.
constexpr int kWeightBits = 7;
constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

inline std::uint32_t weightOf(std::int32_t s) { return (static_cast<std::uint32_t>(s) >> (16 - kWeightBits)) & (kWeightOne - 1); }

// A texel's channels in 16-bit lanes, 0x00AA00RR00GG00BB.
inline std::uint64_t channelLanes(std::uint32_t px) {
    std::uint64_t x = px;
    x = (x | x << 16) & 0x0000ffff0000ffffu;
    return (x | x << 8) & 0x00ff00ff00ff00ffu;
}

// Two 32-bit lanes of weighted columns across, back to 8 bits in each lane.
inline std::uint64_t acrossLanes(std::uint64_t left, std::uint64_t right, std::uint32_t wx) {
    constexpr std::uint64_t kLanes = 0x0000ffff0000ffffu, kHalves = 0x0000004000000040u;
    const std::uint64_t across = ((left * (kWeightOne - wx) + right * wx + kHalves) >> kWeightBits) & kLanes;
    return (across >> kWeightBits) & 0x000000ff000000ffu;
}

// Each column exact, then across rounded, then to 8 bits truncated as pixman does: the order of
// roundings the wide paths take. A column's channels fit 16-bit lanes (255 * 128); across
// they take 23 bits, so B and R, then G and A, in 32-bit lanes.
inline std::uint32_t bilinear(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01, std::uint32_t t11, std::uint32_t wx,
                              std::uint32_t wy) {
    const std::uint64_t left = channelLanes(t00) * (kWeightOne - wy) + channelLanes(t01) * wy;
    const std::uint64_t right = channelLanes(t10) * (kWeightOne - wy) + channelLanes(t11) * wy;
    constexpr std::uint64_t kLanes = 0x0000ffff0000ffffu;
    const std::uint64_t br = acrossLanes(left & kLanes, right & kLanes, wx);
    const std::uint64_t ga = acrossLanes(left >> 16 & kLanes, right >> 16 & kLanes, wx);
    const std::uint64_t bgra = br | ga << 8;
    return static_cast<std::uint32_t>(bgra | bgra >> 16);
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

inline const std::uint32_t* texelRow(const Picture& p, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(p.pixels + static_cast<std::ptrdiff_t>(y) * p.stride) + x;
}

// The sample at u, v (16.16 texels); `inside` when all four texels lie in the picture.
std::uint32_t samplePlain(const Picture& p, std::int32_t u, std::int32_t v, bool inside) {
    const std::int32_t su = u - kHalf;
    const std::int32_t sv = v - kHalf;
    const int x = su >> 16;
    const int y = sv >> 16;
    std::uint32_t t00, t10, t01, t11;
    if (inside) {
        const std::uint32_t* row = texelRow(p, x, y);
        const std::uint32_t* next = texelRow(p, x, y + 1);
        const std::uint32_t fill = p.opaque ? 0xff000000u : 0;
        t00 = row[0] | fill;
        t10 = row[1] | fill;
        t01 = next[0] | fill;
        t11 = next[1] | fill;
        if ((t00 | t10 | t01 | t11) == 0) return 0;
    } else {
        t00 = texel(p, x, y);
        t10 = texel(p, x + 1, y);
        t01 = texel(p, x, y + 1);
        t11 = texel(p, x + 1, y + 1);
    }
    return bilinear(t00, t10, t01, t11, weightOf(su), weightOf(sv));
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

// A run sampled one by one by `Sample`, in strides of eight for the walk's tests.
template <std::uint32_t (*Sample)(const Picture&, std::int32_t, std::int32_t, bool)>
void rowOneByOne(const Picture& p, const Run& r) {
    auto draw = [&](int at, int n, bool inside) {
        std::uint32_t any = 0;
        for (int i = at; i < at + n; ++i) {
            const std::uint32_t s = Sample(p, r.u + i * r.du, r.v + i * r.dv, inside);
            blendOne(s, r.alpha, r.additive, r.out[i]);
            any |= s;
        }
        return any != 0;
    };
    Stride s{};
    for (Walk walk(p, r, 8); walk.next(s);) walk.drew(draw(s.at, s.count, s.inside));
}

void rowPlain(const Picture& p, const Run& r) { rowOneByOne<samplePlain>(p, r); }

#if defined(WHIRLIGO_X86)

// The two texels of each row side by side in 16-bit lanes: the columns, then the texels
// across weighted in one multiply-add, as the plain path.
std::uint32_t sampleSse2(const Picture& p, std::int32_t u, std::int32_t v, bool inside) {
    const std::int32_t su = u - kHalf;
    const std::int32_t sv = v - kHalf;
    const int x = su >> 16;
    const int y = sv >> 16;
    __m128i top;
    __m128i bottom;
    if (inside) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texelRow(p, x, y)));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texelRow(p, x, y + 1)));
        if (!p.opaque && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(top, bottom), _mm_setzero_si128())) == 0xffff) return 0;
        if (p.opaque) {
            const __m128i fill = _mm_set1_epi32(static_cast<int>(0xff000000u));
            top = _mm_or_si128(top, fill);
            bottom = _mm_or_si128(bottom, fill);
        }
    } else {
        top = _mm_set_epi32(0, 0, static_cast<int>(texel(p, x + 1, y)), static_cast<int>(texel(p, x, y)));
        bottom = _mm_set_epi32(0, 0, static_cast<int>(texel(p, x + 1, y + 1)), static_cast<int>(texel(p, x, y + 1)));
    }
    const __m128i zero = _mm_setzero_si128();
    const auto wx = static_cast<int>(weightOf(su));
    const auto wy = static_cast<short>(weightOf(sv));
    const __m128i columns = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), _mm_set1_epi16(static_cast<short>(kWeightOne - wy))),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), _mm_set1_epi16(wy)));
    const __m128i pairs = _mm_unpacklo_epi16(columns, _mm_srli_si128(columns, 8));
    const __m128i across = _mm_madd_epi16(pairs, _mm_set1_epi32(wx << 16 | static_cast<int>(kWeightOne - wx)));
    const __m128i half = _mm_set1_epi32(64);
    const __m128i out = _mm_srli_epi32(_mm_srli_epi32(_mm_add_epi32(across, half), kWeightBits), kWeightBits);
    const __m128i words = _mm_packs_epi32(out, zero);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
}

void rowSse2(const Picture& p, const Run& r) { rowOneByOne<sampleSse2>(p, r); }

// The AVX2 and AVX-512 paths, 8 and 16 pixels a step, the same way. The texel pairs of each
// row are read as 64-bit words; with the top and bottom pair of a pixel interleaved
// bytewise, one multiply-add of signed bytes weighs both columns: the texels are shifted by
// -128 to be signed, which shifts the columns by -128 * 128 and the result by -128, undone
// at the end. Across, a rounding high multiply gives the same bits as the plain path's
// multiply-add. Every shuffle stays within 128-bit lanes, each holding four pixels.

// Within each 128-bit lane, the word at byte a four times, then the one at byte b.
inline __m128i spreadPattern(char a, char b) {
    return _mm_setr_epi8(a, a + 1, a, a + 1, a, a + 1, a, a + 1, b, b + 1, b, b + 1, b, b + 1, b, b + 1);
}

// The alpha bytes of the lane's pixels `first` and `first + 1` as the words of their four channels.
inline __m128i alphaPattern(char first) {
    const char o = -1, a = static_cast<char>(4 * first + 3), b = static_cast<char>(4 * first + 7);
    return _mm_setr_epi8(a, o, a, o, a, o, a, o, b, o, b, o, b, o, b, o);
}

#define WHIRLIGO_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Each pixel's 16.16 positions, less half a texel.
struct PositionsAvx2 {
    __m256i su;
    __m256i sv;
};

WHIRLIGO_AVX2 __m256i spreadWords(__m256i v, char a, char b) {
    return _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(spreadPattern(a, b)));
}

// Eight samples from their texel pairs: `topA` holds the top pairs of pixels 0, 1 | 4, 5 and
// `topB` of 2, 3 | 6, 7 (so that unpacking puts in each 128-bit lane a pixel whose weights an
// in-lane shuffle finds), the bottom ones likewise. The result is in pixel order.
WHIRLIGO_AVX2 __m256i bilinear(const PositionsAvx2& at, __m256i topA, __m256i topB, __m256i bottomA, __m256i bottomB) {
    const __m256i flip = _mm256_set1_epi8(-128);
    topA = _mm256_xor_si256(topA, flip);
    topB = _mm256_xor_si256(topB, flip);
    bottomA = _mm256_xor_si256(bottomA, flip);
    bottomB = _mm256_xor_si256(bottomB, flip);
    // In each pixel's low word the bytes 128 - wy and wy.
    const __m256i wy = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(at.sv, 16 - kWeightBits), _mm256_set1_epi16(255)),
                                        _mm256_set1_epi16(static_cast<short>(kWeightOne)));
    // One pixel a lane: its left column's four channels, then its right one's.
    const __m256i p0 = _mm256_maddubs_epi16(spreadWords(wy, 0, 0), _mm256_unpacklo_epi8(topA, bottomA));
    const __m256i p1 = _mm256_maddubs_epi16(spreadWords(wy, 4, 4), _mm256_unpackhi_epi8(topA, bottomA));
    const __m256i p2 = _mm256_maddubs_epi16(spreadWords(wy, 8, 8), _mm256_unpacklo_epi8(topB, bottomB));
    const __m256i p3 = _mm256_maddubs_epi16(spreadWords(wy, 12, 12), _mm256_unpackhi_epi8(topB, bottomB));
    // In each pixel's low word wx << 8, for the rounding high multiply: the right column's share.
    const __m256i wx = _mm256_and_si256(_mm256_srli_epi16(at.su, 16 - kWeightBits - 8),
                                        _mm256_set1_epi16(static_cast<short>((kWeightOne - 1) << 8)));
    const __m256i left01 = _mm256_unpacklo_epi64(p0, p1);
    const __m256i left23 = _mm256_unpacklo_epi64(p2, p3);
    const __m256i across01 = _mm256_add_epi16(left01, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi64(p0, p1), left01),
                                                                           spreadWords(wx, 0, 4)));
    const __m256i across23 = _mm256_add_epi16(left23, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi64(p2, p3), left23),
                                                                           spreadWords(wx, 8, 12)));
    // To 8 bits truncated, as pixman does.
    return _mm256_xor_si256(_mm256_packs_epi16(_mm256_srai_epi16(across01, kWeightBits), _mm256_srai_epi16(across23, kWeightBits)), flip);
}

// Words 0–255 times f / 255, rounded: (t + (t >> 8)) >> 8 of t = x * f + 128 is (t * 257) >> 16.
WHIRLIGO_AVX2 __m256i scaleWords(__m256i x, __m256i f) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(0x80)), _mm256_set1_epi16(257));
}

WHIRLIGO_AVX2 __m256i scaleBytes(__m256i px, __m256i fLow, __m256i fHigh) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_packus_epi16(scaleWords(_mm256_unpacklo_epi8(px, zero), fLow), scaleWords(_mm256_unpackhi_epi8(px, zero), fHigh));
}

// Each pixel's alpha byte spread over its four channel words, for the pixels unpacked low and high.
WHIRLIGO_AVX2 __m256i alphaWords(__m256i px, char first) {
    return _mm256_shuffle_epi8(px, _mm256_broadcastsi128_si256(alphaPattern(first)));
}

// The samples s faded and drawn over or added to d.
WHIRLIGO_AVX2 __m256i blend(__m256i s, __m256i d, const Run& r) {
    if (r.alpha < 255) {
        const __m256i f = _mm256_set1_epi16(static_cast<short>(r.alpha));
        s = scaleBytes(s, f, f);
    }
    if (r.additive) return _mm256_adds_epu8(s, d);
    const __m256i inverse = _mm256_xor_si256(s, _mm256_set1_epi32(-1));
    return _mm256_add_epi32(s, scaleBytes(d, alphaWords(inverse, 0), alphaWords(inverse, 2)));
}

WHIRLIGO_AVX2 PositionsAvx2 positionsAvx2(const Run& r, int at) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return {_mm256_add_epi32(_mm256_set1_epi32(r.u + at * r.du - kHalf), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.du))),
            _mm256_add_epi32(_mm256_set1_epi32(r.v + at * r.dv - kHalf), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.dv)))};
}

WHIRLIGO_AVX2 __m256i within(__m256i v, int lowest, int highest) {
    return _mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(lowest - 1)), _mm256_cmpgt_epi32(_mm256_set1_epi32(highest + 1), v));
}

// The texels at word offsets where `valid`, transparent elsewhere.
WHIRLIGO_AVX2 __m256i maskedTexels(const int* base, __m256i offsets, __m256i valid, __m256i fill) {
    return _mm256_or_si256(_mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, offsets, valid, 4), _mm256_and_si256(fill, valid));
}

// Up to eight pixels from step `at`, `live` of them, any of whose texels may lie off the
// picture: those read as transparent, through masked gathers; the pixels past `live` are left
// alone.
__attribute__((target("avx2"))) bool edgeAvx2(const Picture& p, const Run& r, int at, int live) {
    const PositionsAvx2 pos = positionsAvx2(r, at);
    const __m256i x = _mm256_srai_epi32(pos.su, 16);
    const __m256i y = _mm256_srai_epi32(pos.sv, 16);
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(live), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i left = _mm256_and_si256(mask, within(x, 0, p.width - 1));
    const __m256i right = _mm256_and_si256(mask, within(x, -1, p.width - 2));
    const __m256i top = within(y, 0, p.height - 1);
    const __m256i bottom = within(y, -1, p.height - 2);
    const int words = p.stride / 4;
    const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(words)), x);
    const auto* base = reinterpret_cast<const int*>(p.pixels);
    const __m256i fill = _mm256_set1_epi32(p.opaque ? static_cast<int>(0xff000000u) : 0);
    const __m256i below = _mm256_add_epi32(offsets, _mm256_set1_epi32(words));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i t00 = maskedTexels(base, offsets, _mm256_and_si256(left, top), fill);
    const __m256i t10 = maskedTexels(base, _mm256_add_epi32(offsets, one), _mm256_and_si256(right, top), fill);
    const __m256i t01 = maskedTexels(base, below, _mm256_and_si256(left, bottom), fill);
    const __m256i t11 = maskedTexels(base, _mm256_add_epi32(below, one), _mm256_and_si256(right, bottom), fill);
    const __m256i s = bilinear(pos, _mm256_unpacklo_epi32(t00, t10), _mm256_unpackhi_epi32(t00, t10), _mm256_unpacklo_epi32(t01, t11),
                               _mm256_unpackhi_epi32(t01, t11));
    auto* out = reinterpret_cast<int*>(r.out + at);
    _mm256_maskstore_epi32(out, mask, blend(s, _mm256_maskload_epi32(out, mask), r));
    return !_mm256_testz_si256(s, mask);
}

// The texel pairs at byte offsets at[i] and at[j], by plain loads: faster than gathers here.
WHIRLIGO_AVX2 __m128i twoPairs(const unsigned char* base, const int* at, int i, int j) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[i])),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[j])));
}

WHIRLIGO_AVX2 __m256i fourPairs(const unsigned char* base, const int* at, int i, int j, int k, int l) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(twoPairs(base, at, i, j)), twoPairs(base, at, k, l), 1);
}

// Up to eight pixels from step `at`, `live` of them, all of whose texels lie in the picture.
WHIRLIGO_AVX2 bool groupAvx2(const Picture& p, const Run& r, int at, int live) {
    const PositionsAvx2 pos = positionsAvx2(r, at);
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(live), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    // The pixels past `live` read the picture's first texels, which are there.
    const __m256i offsets = _mm256_and_si256(
        mask, _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(pos.sv, 16), _mm256_set1_epi32(p.stride)), _mm256_slli_epi32(_mm256_srai_epi32(pos.su, 16), 2)));
    alignas(32) int at8[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at8), offsets);
    const unsigned char* top = p.pixels;
    const unsigned char* bottom = p.pixels + p.stride;
    __m256i s = bilinear(pos, fourPairs(top, at8, 0, 1, 4, 5), fourPairs(top, at8, 2, 3, 6, 7), fourPairs(bottom, at8, 0, 1, 4, 5),
                         fourPairs(bottom, at8, 2, 3, 6, 7));
    // An opaque picture's channels do not depend on the alpha it lacks: set that after.
    if (p.opaque) s = _mm256_or_si256(s, _mm256_set1_epi32(static_cast<int>(0xff000000u)));
    std::uint32_t* out = r.out + at;
    if (live < 8) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, blend(s, _mm256_maskload_epi32(reinterpret_cast<const int*>(out), mask), r));
        return !_mm256_testz_si256(s, mask);
    }
    if (r.alpha == 255 && !r.additive && _mm256_testc_si256(s, _mm256_set1_epi32(static_cast<int>(0xff000000u)))) {
        // Opaque samples cover what lies under them exactly.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), s);
        return true;
    }
    if (_mm256_testz_si256(s, s)) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), blend(s, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out)), r));
    return true;
}

__attribute__((target("avx2"))) void rowAvx2(const Picture& p, const Run& r) {
    Stride s{};
    for (Walk walk(p, r, 8); walk.next(s);) walk.drew(s.inside ? groupAvx2(p, r, s.at, s.count) : edgeAvx2(p, r, s.at, s.count));
}

#undef WHIRLIGO_AVX2

#define WHIRLIGO_AVX512 __attribute__((target("avx2,avx512f,avx512bw"), always_inline)) inline

struct PositionsAvx512 {
    __m512i su;
    __m512i sv;
};

WHIRLIGO_AVX512 __m512i spreadWords(__m512i v, char a, char b) { return _mm512_shuffle_epi8(v, _mm512_broadcast_i32x4(spreadPattern(a, b))); }

// Sixteen samples, as the AVX2 bilinear: `topA` holds the top pairs of pixels 0, 1 | 4, 5 |
// 8, 9 | 12, 13 and `topB` of the others.
WHIRLIGO_AVX512 __m512i bilinear(const PositionsAvx512& at, __m512i topA, __m512i topB, __m512i bottomA, __m512i bottomB) {
    const __m512i flip = _mm512_set1_epi8(-128);
    topA = _mm512_xor_si512(topA, flip);
    topB = _mm512_xor_si512(topB, flip);
    bottomA = _mm512_xor_si512(bottomA, flip);
    bottomB = _mm512_xor_si512(bottomB, flip);
    const __m512i wy = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(at.sv, 16 - kWeightBits), _mm512_set1_epi16(255)),
                                        _mm512_set1_epi16(static_cast<short>(kWeightOne)));
    const __m512i p0 = _mm512_maddubs_epi16(spreadWords(wy, 0, 0), _mm512_unpacklo_epi8(topA, bottomA));
    const __m512i p1 = _mm512_maddubs_epi16(spreadWords(wy, 4, 4), _mm512_unpackhi_epi8(topA, bottomA));
    const __m512i p2 = _mm512_maddubs_epi16(spreadWords(wy, 8, 8), _mm512_unpacklo_epi8(topB, bottomB));
    const __m512i p3 = _mm512_maddubs_epi16(spreadWords(wy, 12, 12), _mm512_unpackhi_epi8(topB, bottomB));
    const __m512i wx = _mm512_and_si512(_mm512_srli_epi16(at.su, 16 - kWeightBits - 8), _mm512_set1_epi16(static_cast<short>((kWeightOne - 1) << 8)));
    const __m512i left01 = _mm512_unpacklo_epi64(p0, p1);
    const __m512i left23 = _mm512_unpacklo_epi64(p2, p3);
    const __m512i across01 = _mm512_add_epi16(left01, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_unpackhi_epi64(p0, p1), left01),
                                                                           spreadWords(wx, 0, 4)));
    const __m512i across23 = _mm512_add_epi16(left23, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_unpackhi_epi64(p2, p3), left23),
                                                                           spreadWords(wx, 8, 12)));
    return _mm512_xor_si512(_mm512_packs_epi16(_mm512_srai_epi16(across01, kWeightBits), _mm512_srai_epi16(across23, kWeightBits)), flip);
}

WHIRLIGO_AVX512 __m512i scaleWords(__m512i x, __m512i f) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(x, f), _mm512_set1_epi16(0x80)), _mm512_set1_epi16(257));
}

WHIRLIGO_AVX512 __m512i scaleBytes(__m512i px, __m512i fLow, __m512i fHigh) {
    const __m512i zero = _mm512_setzero_si512();
    return _mm512_packus_epi16(scaleWords(_mm512_unpacklo_epi8(px, zero), fLow), scaleWords(_mm512_unpackhi_epi8(px, zero), fHigh));
}

WHIRLIGO_AVX512 __m512i alphaWords(__m512i px, char first) { return _mm512_shuffle_epi8(px, _mm512_broadcast_i32x4(alphaPattern(first))); }

WHIRLIGO_AVX512 __m512i blend(__m512i s, __m512i d, const Run& r) {
    if (r.alpha < 255) {
        const __m512i f = _mm512_set1_epi16(static_cast<short>(r.alpha));
        s = scaleBytes(s, f, f);
    }
    if (r.additive) return _mm512_adds_epu8(s, d);
    const __m512i inverse = _mm512_xor_si512(s, _mm512_set1_epi32(-1));
    return _mm512_add_epi32(s, scaleBytes(d, alphaWords(inverse, 0), alphaWords(inverse, 2)));
}

WHIRLIGO_AVX512 PositionsAvx512 positionsAvx512(const Run& r, int at) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return {_mm512_add_epi32(_mm512_set1_epi32(r.u + at * r.du - kHalf), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(r.du))),
            _mm512_add_epi32(_mm512_set1_epi32(r.v + at * r.dv - kHalf), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(r.dv)))};
}

WHIRLIGO_AVX512 __mmask16 within(__m512i v, int lowest, int highest) {
    return _mm512_cmpge_epi32_mask(v, _mm512_set1_epi32(lowest)) & _mm512_cmple_epi32_mask(v, _mm512_set1_epi32(highest));
}

WHIRLIGO_AVX512 __m512i maskedTexels(const int* base, __m512i offsets, __mmask16 valid, __m512i fill) {
    const __m512i t = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), valid, offsets, base, 4);
    return _mm512_mask_or_epi32(t, valid, t, fill);
}

// Up to sixteen pixels from step `at`, `live` of them, any of whose texels may lie off the
// picture, as edgeAvx2.
__attribute__((target("avx2,avx512f,avx512bw"))) bool edgeAvx512(const Picture& p, const Run& r, int at, int live) {
    const PositionsAvx512 pos = positionsAvx512(r, at);
    const __m512i x = _mm512_srai_epi32(pos.su, 16);
    const __m512i y = _mm512_srai_epi32(pos.sv, 16);
    const auto mask = static_cast<__mmask16>((1u << live) - 1);
    const __mmask16 left = mask & within(x, 0, p.width - 1);
    const __mmask16 right = mask & within(x, -1, p.width - 2);
    const __mmask16 top = within(y, 0, p.height - 1);
    const __mmask16 bottom = within(y, -1, p.height - 2);
    const int words = p.stride / 4;
    const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(y, _mm512_set1_epi32(words)), x);
    const auto* base = reinterpret_cast<const int*>(p.pixels);
    const __m512i fill = _mm512_set1_epi32(p.opaque ? static_cast<int>(0xff000000u) : 0);
    const __m512i below = _mm512_add_epi32(offsets, _mm512_set1_epi32(words));
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i t00 = maskedTexels(base, offsets, left & top, fill);
    const __m512i t10 = maskedTexels(base, _mm512_add_epi32(offsets, one), right & top, fill);
    const __m512i t01 = maskedTexels(base, below, left & bottom, fill);
    const __m512i t11 = maskedTexels(base, _mm512_add_epi32(below, one), right & bottom, fill);
    const __m512i s = bilinear(pos, _mm512_unpacklo_epi32(t00, t10), _mm512_unpackhi_epi32(t00, t10), _mm512_unpacklo_epi32(t01, t11),
                               _mm512_unpackhi_epi32(t01, t11));
    std::uint32_t* out = r.out + at;
    _mm512_mask_storeu_epi32(out, mask, blend(s, _mm512_maskz_loadu_epi32(mask, out), r));
    return _mm512_mask_test_epi32_mask(mask, s, s) != 0;
}

WHIRLIGO_AVX512 __m512i eightPairs(const unsigned char* base, const int* at, int first) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(fourPairs(base, at, first, first + 1, first + 4, first + 5)),
                              fourPairs(base, at, first + 8, first + 9, first + 12, first + 13), 1);
}

// Up to sixteen pixels from step `at`, `live` of them, all of whose texels lie in the
// picture, as groupAvx2.
WHIRLIGO_AVX512 bool groupAvx512(const Picture& p, const Run& r, int at, int live) {
    const PositionsAvx512 pos = positionsAvx512(r, at);
    const auto mask = static_cast<__mmask16>((1u << live) - 1);
    const __m512i offsets = _mm512_maskz_add_epi32(mask, _mm512_mullo_epi32(_mm512_srai_epi32(pos.sv, 16), _mm512_set1_epi32(p.stride)),
                                                   _mm512_slli_epi32(_mm512_srai_epi32(pos.su, 16), 2));
    alignas(64) int at16[16];
    _mm512_store_si512(at16, offsets);
    const unsigned char* top = p.pixels;
    const unsigned char* bottom = p.pixels + p.stride;
    __m512i s = bilinear(pos, eightPairs(top, at16, 0), eightPairs(top, at16, 2), eightPairs(bottom, at16, 0), eightPairs(bottom, at16, 2));
    if (p.opaque) s = _mm512_or_si512(s, _mm512_set1_epi32(static_cast<int>(0xff000000u)));
    std::uint32_t* out = r.out + at;
    if (live < 16) {
        _mm512_mask_storeu_epi32(out, mask, blend(s, _mm512_maskz_loadu_epi32(mask, out), r));
        return _mm512_mask_test_epi32_mask(mask, s, s) != 0;
    }
    if (r.alpha == 255 && !r.additive && _mm512_cmplt_epu32_mask(s, _mm512_set1_epi32(static_cast<int>(0xff000000u))) == 0) {
        _mm512_storeu_si512(out, s);
        return true;
    }
    if (_mm512_test_epi32_mask(s, s) == 0) return false;
    _mm512_storeu_si512(out, blend(s, _mm512_loadu_si512(out), r));
    return true;
}

__attribute__((target("avx2,avx512f,avx512bw"))) void rowAvx512(const Picture& p, const Run& r) {
    Stride s{};
    for (Walk walk(p, r, 16); walk.next(s);) walk.drew(s.inside ? groupAvx512(p, r, s.at, s.count) : edgeAvx512(p, r, s.at, s.count));
}

#undef WHIRLIGO_AVX512
#endif

#if defined(__aarch64__)

// The wide path of arm64, four pixels a step: the columns by widening multiplies of bytes,
// across by a rounding doubling high multiply, which gives the plain path's bits.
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

inline uint16x8_t scaleNeon(uint16x8_t x, uint16x8_t f) {
    const uint16x8_t t = vmlaq_u16(vdupq_n_u16(0x80), x, f);
    return vshrq_n_u16(vsraq_n_u16(t, t, 8), 8);
}

// A pixel's texel pairs, top and bottom, each as eight bytes, and its 16.16 position less half a texel.
struct PairsNeon {
    uint8x8_t top;
    uint8x8_t bottom;
    std::int32_t su;
    std::int32_t sv;
};

inline uint16x8_t columnsNeon(const PairsNeon& q) {
    const auto wy = static_cast<std::uint8_t>(weightOf(q.sv));
    return vmlal_u8(vmull_u8(q.top, vdup_n_u8(static_cast<std::uint8_t>(kWeightOne - wy))), q.bottom, vdup_n_u8(wy));
}

// Two samples.
inline uint8x8_t bilinearNeon(const PairsNeon& a, const PairsNeon& b) {
    const uint16x8_t ca = columnsNeon(a), cb = columnsNeon(b);
    const int16x8_t left = vreinterpretq_s16_u16(vcombine_u16(vget_low_u16(ca), vget_low_u16(cb)));
    const int16x8_t right = vreinterpretq_s16_u16(vcombine_u16(vget_high_u16(ca), vget_high_u16(cb)));
    const int16x8_t wx = vcombine_s16(vdup_n_s16(static_cast<std::int16_t>(weightOf(a.su) << 8)),
                                      vdup_n_s16(static_cast<std::int16_t>(weightOf(b.su) << 8)));
    return vshrn_n_u16(vreinterpretq_u16_s16(vaddq_s16(left, vqrdmulhq_s16(vsubq_s16(right, left), wx))), kWeightBits);
}

inline uint32x4_t bilinearNeon(const PairsNeon q[4]) {
    return vreinterpretq_u32_u8(vcombine_u8(bilinearNeon(q[0], q[1]), bilinearNeon(q[2], q[3])));
}

inline uint32x4_t blendNeon(uint32x4_t samples, uint32x4_t d, const Run& r) {
    SplitNeon s = splitNeon(samples);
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

inline uint8x8_t pairOf(std::uint32_t left, std::uint32_t right) {
    return vcreate_u8(static_cast<std::uint64_t>(right) << 32 | left);
}

// Up to four pixels from step `at`, `live` of them, with texels read one by one (off the
// picture as transparent); the pixels past `live` are left alone.
bool edgeNeon(const Picture& p, const Run& r, int at, int live) {
    PairsNeon q[4] = {};
    std::uint32_t d[4] = {};
    for (int i = 0; i < 4; ++i) {
        q[i].su = r.u + (at + i) * r.du - kHalf;
        q[i].sv = r.v + (at + i) * r.dv - kHalf;
        const int x = q[i].su >> 16, y = q[i].sv >> 16;
        q[i].top = pairOf(texel(p, x, y), texel(p, x + 1, y));
        q[i].bottom = pairOf(texel(p, x, y + 1), texel(p, x + 1, y + 1));
        if (i < live) d[i] = r.out[at + i];
    }
    const uint32x4_t s = bilinearNeon(q);
    std::uint32_t out[4];
    vst1q_u32(out, blendNeon(s, vld1q_u32(d), r));
    for (int i = 0; i < live; ++i) r.out[at + i] = out[i];
    return vmaxvq_u32(s) != 0;
}

// Up to four pixels from step `at`, `live` of them, all of whose texels lie in the picture;
// each row's texel pair read as one 64-bit word.
inline bool groupNeon(const Picture& p, const Run& r, int at, int live) {
    PairsNeon q[4];
    for (int i = 0; i < 4; ++i) {
        // The pixels past `live` sample where the first does.
        const int step = at + (i < live ? i : 0);
        q[i].su = r.u + step * r.du - kHalf;
        q[i].sv = r.v + step * r.dv - kHalf;
        const auto* row = reinterpret_cast<const std::uint8_t*>(texelRow(p, q[i].su >> 16, q[i].sv >> 16));
        q[i].top = vld1_u8(row);
        q[i].bottom = vld1_u8(row + p.stride);
    }
    uint32x4_t s = bilinearNeon(q);
    if (p.opaque) s = vorrq_u32(s, vdupq_n_u32(0xff000000u));
    if (vmaxvq_u32(s) == 0) return false;
    std::uint32_t* out = r.out + at;
    if (live == 4) {
        // Opaque samples cover what lies under them exactly.
        const bool covers = r.alpha == 255 && !r.additive && vminvq_u32(s) >= 0xff000000u;
        vst1q_u32(out, covers ? s : blendNeon(s, vld1q_u32(out), r));
        return true;
    }
    std::uint32_t d[4] = {};
    for (int i = 0; i < live; ++i) d[i] = out[i];
    vst1q_u32(d, blendNeon(s, vld1q_u32(d), r));
    for (int i = 0; i < live; ++i) out[i] = d[i];
    return true;
}

void rowNeon(const Picture& p, const Run& r) {
    Stride s{};
    for (Walk walk(p, r, 4); walk.next(s);) walk.drew(s.inside ? groupNeon(p, r, s.at, s.count) : edgeNeon(p, r, s.at, s.count));
}

#endif

using Row = void (*)(const Picture&, const Run&);

Row rowFor(AffineBlit::Path path) {
    switch (path) {
#if defined(WHIRLIGO_X86)
        case AffineBlit::Path::Sse2: return rowSse2;
        case AffineBlit::Path::Avx2: return rowAvx2;
        case AffineBlit::Path::Avx512: return rowAvx512;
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
        case Path::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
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
        for (Path p : {Path::Avx512, Path::Avx2, Path::Sse2, Path::Neon}) {
            if (supported(p)) return p;
        }
        return Path::Plain;
    }();
    return path;
}

namespace {
const cairo_user_data_key_t kClearanceKey{};

// The outline's sides: integer normals, a side every 22.5 degrees or so.
constexpr int kNormals[AffineBlit::kSides][2] = {{1, 0},  {2, 1},   {1, 1},   {1, 2},   {0, 1},  {-1, 2}, {-1, 1}, {-2, 1},
                                                {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2}, {0, -1}, {1, -2}, {1, -1}, {2, -1}};

// A sample reads the two texels whose centres lie within a texel of it each way: it may draw
// where a visible texel's box, a texel wider each way than the texel, holds it. The outline
// reaches round the boxes of texels x0..x1 of row y, widened by an eighth of a texel for
// rounding in the fixed-point steps.
void reachAround(AffineBlit::Outline& outline, int x0, int x1, int y) {
    for (int k = 0; k < AffineBlit::kSides; ++k) {
        const double nx = kNormals[k][0], ny = kNormals[k][1];
        const double x = nx > 0 ? x1 + 1.5 : x0 - 0.5, yy = ny > 0 ? y + 1.5 : y - 0.5;
        outline[k] = std::max(outline[k], nx * x + ny * yy + 0.125 * (std::abs(nx) + std::abs(ny)));
    }
}

AffineBlit::Outline noReach() {
    AffineBlit::Outline outline;
    outline.fill(-1e300);
    return outline;
}

// Chebyshev distances from the tiles marked 0, in two passes over the 8 neighbours, at most 255.
void spreadDistances(std::vector<unsigned char>& distance, int across, int down) {
    auto relax = [&](int x, int y, int dx, int dy) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= across || ny >= down) return;
        unsigned char& d = distance[static_cast<std::size_t>(y) * across + x];
        d = static_cast<unsigned char>(std::min<int>(d, distance[static_cast<std::size_t>(ny) * across + nx] + 1));
    };
    for (int y = 0; y < down; ++y) {
        for (int x = 0; x < across; ++x) {
            for (const auto& [dx, dy] : {std::pair{-1, 0}, {-1, -1}, {0, -1}, {1, -1}}) relax(x, y, dx, dy);
        }
    }
    for (int y = down - 1; y >= 0; --y) {
        for (int x = across - 1; x >= 0; --x) {
            for (const auto& [dx, dy] : {std::pair{1, 0}, {1, 1}, {0, 1}, {-1, 1}}) relax(x, y, dx, dy);
        }
    }
}
}  // namespace

void AffineBlit::prepare(cairo_surface_t* picture, unsigned version) {
    if (cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32) return;
    const auto* known = static_cast<const Clearance*>(cairo_surface_get_user_data(picture, &kClearanceKey));
    if (known && known->version == version) return;
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* pixels = cairo_image_surface_get_data(picture);
    constexpr int tile = 1 << kTileShift;
    auto* clearance = new Clearance();
    clearance->version = version;
    clearance->tilesAcross = (width + tile - 1) / tile + 2;
    clearance->tilesDown = (height + tile - 1) / tile + 2;
    clearance->distance.assign(static_cast<std::size_t>(clearance->tilesAcross) * clearance->tilesDown, 255);
    clearance->outline = noReach();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
        int first = width, last = -1;
        for (int x = 0; x < width; ++x) {
            if (row[x] == 0) continue;
            clearance->distance[static_cast<std::size_t>((y / tile + 1) * clearance->tilesAcross + x / tile + 1)] = 0;
            first = std::min(first, x);
            last = x;
        }
        if (last >= 0) reachAround(clearance->outline, first, last, y);
    }
    spreadDistances(clearance->distance, clearance->tilesAcross, clearance->tilesDown);
    if (cairo_surface_set_user_data(picture, &kClearanceKey, clearance, destroyClearance) != CAIRO_STATUS_SUCCESS) delete clearance;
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
      clearance_(opaque_ ? nullptr : static_cast<const Clearance*>(cairo_surface_get_user_data(picture, &kClearanceKey))),
      anchor_(0) {
    cairo_matrix_t toTarget = deviceToPicture;
    if (cairo_matrix_invert(&toTarget) == CAIRO_STATUS_SUCCESS) {
        double x = width_ / 2.0, y = height_ / 2.0;
        cairo_matrix_transform_point(&toTarget, &x, &y);
        anchor_ = static_cast<int>(std::lround(std::clamp(x, -1e6, 1e6)));
    }
    constexpr int tile = 1 << kTileShift;
    if (clearance_ && ((clearance_->tilesAcross - 2) * tile < width_ || (clearance_->tilesDown - 2) * tile < height_)) clearance_ = nullptr;
    Outline reach = noReach();
    if (clearance_) {
        reach = clearance_->outline;
    } else {
        reachAround(reach, 0, width_ - 1, 0);
        reachAround(reach, 0, width_ - 1, height_ - 1);
    }
    // Along side k, pixel x of row y lies at a (x + 0.5) + b y + c.
    const cairo_matrix_t& m = deviceToPicture;
    for (int k = 0; k < kSides; ++k) {
        const double nx = kNormals[k][0], ny = kNormals[k][1];
        const double a = nx * m.xx + ny * m.yx, b = nx * m.xy + ny * m.yy, c = nx * m.x0 + ny * m.y0 + 0.5 * b;
        if (std::fabs(a) < 1e-12) {
            sides_[k] = Side{reach[k] - c, -b, 0};
        } else {
            sides_[k] = Side{(reach[k] - c) / a - 0.5, -b / a, a > 0 ? 1 : -1};
        }
    }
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
    // Keep the pixels whose centres lie within the outline, one more each way for rounding.
    double first = left + 1;
    double last = right - 2;
    for (const Side& side : sides_) {
        const double limit = side.bound + side.slope * y;
        if (side.sign > 0) {
            last = std::min(last, limit);
        } else if (side.sign < 0) {
            first = std::max(first, limit);
        } else if (limit < 0) {
            return;
        }
    }
    first = std::ceil(first) - 1;
    last = std::floor(last) + 2;
    if (last <= first) return;
    const int x0 = static_cast<int>(first);
    const int x1 = static_cast<int>(last);
    const double cx = anchor_ + 0.5;
    const std::int64_t steps = x0 - anchor_;
    const Picture picture{pixels_,
                          width_,
                          height_,
                          stride_,
                          opaque_,
                          clearance_ ? clearance_->distance.data() : nullptr,
                          clearance_ ? clearance_->tilesAcross : 0,
                          clearance_ ? clearance_->tilesDown : 0};
    const Run run{static_cast<std::int32_t>(toFixed(m.xx * cx + m.xy * cy + m.x0) + steps * du_),
                  static_cast<std::int32_t>(toFixed(m.yx * cx + m.yy * cy + m.y0) + steps * dv_),
                  du_,
                  dv_,
                  du_ == 0 ? 0 : 1.0 / std::abs(du_),
                  dv_ == 0 ? 0 : 1.0 / std::abs(dv_),
                  out + x0,
                  x1 - x0,
                  alpha_,
                  additive_};
    rowFor(path_)(picture, run);
}

}  // namespace engine
