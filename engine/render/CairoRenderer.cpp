/*
 * Turns the drawing calls of a scene into commands in device pixels and repaints just the parts of
 * the frame whose commands differ from the last frame's. Drawing calls build a command and pass it
 * to submit, which captures it for a stencil, runs it at once or records it with its clips folded
 * into its signature. After the visit render compares commands_ with previous_, looks for a clip
 * whose content merely moved, and replays the damaged rows in bands on several threads. Moved
 * content lives in a wrapped layer, and pictures come from a cache of recoloured or reduced
 * copies. Comparison leans on previous_ holding the last frame, so the swap comes after the
 * playback.
 */
#include "engine/render/CairoRenderer.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/View.h"
#include "engine/render/AffineBlit.h"
#include "engine/render/BandWorkers.h"
#include "engine/render/PictureHalver.h"
#include "engine/render/ProgramState.h"
#include "engine/render/SignatureMix.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// The order matters: a, b, c, d fill cairo's xx, yx, xy, yy, so b is what x adds to y. setBounds
// copies the fields back in the same order.
cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-3; }

// A texture drawn pixel for pixel needs no filtering; anything else is sampled bilinearly,
// never with cairo's default filter, whose down-scaling box filter is several times slower.
cairo_filter_t filterFor(const cairo_matrix_t& textureToDevice) {
    const auto& m = textureToDevice;
    // The scale tolerance is tighter than the one for positions because its error grows across the
    // picture: 1e-4 over 1000 texels already drifts by a tenth of a pixel.
    const bool unit = std::fabs(m.xx - 1) < 1e-4 && std::fabs(m.yy - 1) < 1e-4 && std::fabs(m.xy) < 1e-4 &&
                      std::fabs(m.yx) < 1e-4;
    return unit && isWhole(m.x0) && isWhole(m.y0) ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR;
}

// Whitening is applied in steps of 1 % so that a fade reuses a bounded number of copies.
int whiteStepOf(const ProgramState* state) {
    // Step 0 means no whitening, and a null state or a missing uniform gives it too. A value of
    // 0.374 gives step 37, and the clamp keeps the range at 0 to 100, so one picture and tint have
    // at most 101 steps.
    if (!state || !state->hasUniform("percent")) return 0;
    const float p = std::clamp(state->getUniformFloat("percent"), 0.0f, 1.0f);
    return static_cast<int>(std::lround(p * 100.0f));
}

// White packs to 0xffffff, the value variantFor and makeVariant take for "no tint"; (255, 128, 0)
// packs to 0xff8000.
std::uint32_t packTint(Color3B c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The caller owns the result. Recolouring writes pixels in place, so it works on such a copy and
// leaves the texture's own surface, or a cached one, as it was. The final flush finishes cairo's
// drawing before the pixels are touched directly.
cairo_surface_t* copyOf(cairo_surface_t* source) {
    const int w = cairo_image_surface_get_width(source);
    const int h = cairo_image_surface_get_height(source);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

// Replaces each 32-bit pixel by fn(pixel). Cairo wants a flush before its memory is touched and a
// dirty mark afterwards, else it may work from stale pixels. The stride is in bytes and may exceed
// four times the width, so each row is found through the byte pointer.
template <typename Fn>
void forEachPixel(cairo_surface_t* surface, Fn fn) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) row[x] = fn(row[x]);
    }
    cairo_surface_mark_dirty(surface);
}

std::uint32_t channel(std::uint32_t px, int shift) { return (px >> shift) & 0xffu; }

// Scales the colour channels and keeps alpha. The pixels are premultiplied and the factor is at
// most 1, so no channel can rise above its alpha. Pixel 0x80402010 under (128, 255, 0) becomes
// 0x80202000: red 64 * 128 / 255 is 32, green stays 32 and blue drops to 0.
void tint(cairo_surface_t* surface, Color3B color) {
    forEachPixel(surface, [color](std::uint32_t px) {
        const std::uint32_t r = channel(px, 16) * color.r / 255;
        const std::uint32_t g = channel(px, 8) * color.g / 255;
        const std::uint32_t b = channel(px, 0) * color.b / 255;
        return (px & 0xff000000u) | (r << 16) | (g << 8) | b;
    });
}

// Texels whose alpha exceeds 0.8 move toward white by `percent`; premultiplied, so white is a.
void whiten(cairo_surface_t* surface, float percent) {
    forEachPixel(surface, [percent](std::uint32_t px) {
        const std::uint32_t a = channel(px, 24);
        // The test a / 255 > 0.8 in whole numbers: alpha 204 gives 1020 against 1020 and is left
        // alone, 205 gives 1025 and is lifted.
        if (a * 5 <= 255 * 4) return px;
        // The difference a - c is unsigned, so this relies on premultiplied input, where a channel
        // does not exceed alpha. With a = 255, c = 55 and percent 0.5 the result is 55 + 200 * 0.5
        // = 155.
        auto lift = [a, percent](std::uint32_t c) {
            return static_cast<std::uint32_t>(std::lround(static_cast<float>(c) + static_cast<float>(a - c) * percent));
        };
        return (a << 24) | (lift(channel(px, 16)) << 16) | (lift(channel(px, 8)) << 8) | lift(channel(px, 0));
    });
}

}  // namespace

namespace {

// A positive request is taken as it is, without a cap. Next comes the environment variable, capped
// at 16; text that is not a number reads as 0 and falls through. Otherwise the core count decides,
// held to 1 to 4, which also covers hardware_concurrency returning 0 when the count is unknown.
int bandCount(int requested) {
    if (requested > 0) return requested;
    if (const char* env = std::getenv("WHIRLIGO_RENDER_THREADS")) {
        const int n = std::atoi(env);
        if (n > 0) return std::min(n, 16);
    }
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

}  // namespace

namespace {

std::uint64_t mixMatrix(std::uint64_t h, const cairo_matrix_t& m) {
    for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) h = mixSignature(h, bitsOf(v));
    return h;
}

// Grows a box around the transformed corners, then rounds outward with one more pixel for
// antialiased edges: x from 10.2 to 20.5 gives 9 to 22. Values are clamped before the cast because
// converting a double beyond the range of int is undefined. With no corners the extremes stay
// inverted, so the box holds no pixels.
PixelRect deviceBox(const cairo_matrix_t& m, const std::vector<Vec2>& corners) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Vec2& p : corners) {
        double x = p.x, y = p.y;
        cairo_matrix_transform_point(&m, &x, &y);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    auto whole = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    return PixelRect{whole(std::floor(x0)) - 1, whole(std::floor(y0)) - 1, whole(std::ceil(x1)) + 1, whole(std::ceil(y1)) + 1};
}

// All four corners are needed, since under a rotation any of them can be the outermost one.
std::vector<Vec2> cornersOf(const Rect& r) {
    return {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMaxX(), r.getMaxY()),
            Vec2(r.getMinX(), r.getMaxY())};
}

}  // namespace

CairoRenderer::CairoRenderer(int threads) : workers_(std::make_unique<BandWorkers>(bandCount(threads))) {}

// Each recorded or captured command holds a reference to its surface, so the command lists go
// through release while masks, copies, the frame and the layer are destroyed directly.
CairoRenderer::~CairoRenderer() {
    release(commands_);
    release(previous_);
    for (auto& [node, stencil] : stencils_) {
        release(stencil.commands);
        cairo_surface_destroy(stencil.mask);
    }
    for (auto& [key, variant] : variants_) cairo_surface_destroy(variant.surface);
    for (auto& target : targets_) cairo_destroy(target.cr);
    if (frame_) cairo_surface_destroy(frame_);
    if (layer_.surface) cairo_surface_destroy(layer_.surface);
}

// A fresh surface holds none of the last frame's pixels, so wholeFrame_ makes the next comparison
// give up on reuse: render skips the scroll search and findDamage marks everything.
void CairoRenderer::ensureFrame(int width, int height) {
    if (frame_ && cairo_image_surface_get_width(frame_) == width && cairo_image_surface_get_height(frame_) == height) {
        return;
    }
    if (frame_) cairo_surface_destroy(frame_);
    frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    wholeFrame_ = true;
}

// Records the scene, compares it with the last frame, then plays back the damage. Without a view
// it returns before touching any state, so previous_ and the frame still belong together at the
// next call.
void CairoRenderer::render(Node& root) {
    const View* view = Director::getInstance()->getView();
    if (!view) return;
    const Size frame = view->getFrameSize();
    ensureFrame(std::max(1, static_cast<int>(std::lround(frame.width))), std::max(1, static_cast<int>(std::lround(frame.height))));
    // The base scope has signature 0 and the whole frame as its box. It stays at the bottom of
    // scopes_, so record can read back() even outside any clip.
    scopes_.assign(1, Scope{0, PixelRect{0, 0, cairo_image_surface_get_width(frame_), cairo_image_surface_get_height(frame_)}});
    pushTarget(frame_, view->designToFrameTransform());
    root.visit(*this, AffineTransform::identity());
    popTarget();

    // The scroll has to be known before the damage, because findDamage leaves the scrolled content
    // out of its comparison. A new frame surface has no earlier pixels to move, so no search is
    // made then.
    const std::optional<Scroll> scroll = wholeFrame_ ? std::nullopt : findScroll();
    DamageRegion damage = findDamage(scroll ? &*scroll : nullptr);
    wholeFrame_ = false;
    lastContentDrawn_ = 0;
    lastContentMoved_ = 0;
    layerOpaque_.clear();
    // A scroll with shift (0, 0) means the content is unchanged throughout. The frame already
    // shows it, so no layer is drawn or copied.
    const bool layered = scroll && (scroll->dx != 0 || scroll->dy != 0);
    if (layered) {
        updateLayer(*scroll);
        layerOpaque_ = opaqueRects(*scroll);
        // findDamage treated the content as unchanged, yet its pixels have moved, so the whole
        // clip is added here to be repainted from the layer.
        damage.add(static_cast<float>(scroll->clip.x0), static_cast<float>(scroll->clip.y0),
                   static_cast<float>(scroll->clip.x1), static_cast<float>(scroll->clip.y1));
        damage.simplify();
    } else if (scroll && layer_.frame + 1 == frameCount_) {
        // Still content leaves the layer valid, and updateLayer reuses a layer only if it was
        // stamped in the frame before. Carrying the stamp forward keeps it usable when scrolling
        // resumes; a layer already older than that is not revived.
        layer_.frame = frameCount_;
    }
    if (!damage.empty()) {
        cairo_surface_flush(frame_);
        const Scroll* from = layered ? &*scroll : nullptr;
        // planBands returns at least one band and at most workers_->bands(). The lower limit
        // matters because a count of 0 would mean every band to run().
        const std::vector<Band> bands = planBands(damage, from);
        workers_->run([&](int band) { playBack(bands[static_cast<std::size_t>(band)], damage, from); },
                      static_cast<int>(bands.size()));
        cairo_surface_mark_dirty(frame_);
    }
    lastDamage_ = damage.rects();
    // The old list gives up its references first, then the swap makes this frame's commands the
    // next frame's reference and leaves an empty list to record into. Clearing openScopes_ drops
    // whatever a scene left unclosed.
    release(previous_);
    previous_.swap(commands_);
    openScopes_ = 0;
    // This must precede the increment of frameCount_: a stencil used in this frame carries the
    // current number, and after the increment each of them would look stale.
    dropStaleStencils();
    if (++frameCount_ % 120 == 0) trimCaches();
}

// A pixel outside every bound of an unmatched command sees the same commands, in the same
// order and under the same clips, as in the last frame: it keeps its colour. Matching keeps
// the order by only ever pairing a command with a later one of the last frame.
DamageRegion CairoRenderer::findDamage(const Scroll* scroll) const {
    const int width = cairo_image_surface_get_width(frame_);
    const int height = cairo_image_surface_get_height(frame_);
    // Used after a change of frame size, when previous_ describes pixels that no longer exist.
    if (wholeFrame_) {
        DamageRegion damage(width, height);
        damage.addFrame();
        return damage;
    }
    const auto mark = [](const Command& c) { return DamageMark{c.signature, c.left, c.top, c.right, c.bottom}; };
    std::vector<DamageMark> before;
    before.reserve(previous_.size());
    for (std::size_t i = 0; i < previous_.size(); ++i) {
        // In place of the old content this puts the current content's marks, at the same point in
        // the order. Compared with itself the content yields no damage, while commands before and
        // after it are matched as usual. A scroll comes from a pair of commands, so the old range
        // has at least the one entry that triggers the swap.
        if (scroll && i >= scroll->prevBegin && i < scroll->prevEnd) {
            if (i > scroll->prevBegin) continue;
            for (std::size_t k = scroll->begin; k < scroll->end; ++k) {
                if (commands_[k].draws()) before.push_back(mark(commands_[k]));
            }
            continue;
        }
        // Clips draw nothing and need no mark. Their signature is mixed into that of each command
        // inside them, so a changed clip shows up as changed content.
        if (previous_[i].draws()) before.push_back(mark(previous_[i]));
    }
    std::vector<DamageMark> now;
    now.reserve(commands_.size());
    for (const Command& c : commands_) {
        if (c.draws()) now.push_back(mark(c));
    }
    return DamageRegion::between(width, height, before, now);
}

namespace {

// Shifts are compared after float arithmetic, so a thousandth of a pixel is let through.
bool near(double a, double b) { return std::fabs(a - b) < 1e-3; }

// The linear part must agree exactly: content scaled or turned even slightly differently would not
// have the same pixels at another place.
bool sameLinear(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy;
}

bool unitLinear(const cairo_matrix_t& m) { return m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0; }

// Past the matching close, or `commands.size()` when there is none.
template <typename Commands, typename Kind>
std::size_t closing(const Commands& commands, std::size_t open) {
    // Counts openings up and closings down from the command at `open`, and returns the index of
    // the close itself, so the content lies between the two. For ClipRect, Fill, BeginGroup,
    // EndGroup, PopClip the depth runs 1, 1, 2, 1, 0 and the result is 4.
    int depth = 0;
    for (std::size_t i = open; i < commands.size(); ++i) {
        const Kind k = commands[i].kind;
        if (k == Kind::ClipRect || k == Kind::ClipPolygon || k == Kind::BeginGroup) ++depth;
        if (k == Kind::PopClip || k == Kind::EndGroup) --depth;
        if (depth == 0) return i;
    }
    return commands.size();
}

PixelRect boxOf(float left, float top, float right, float bottom) {
    auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1e9f, 1e9f)); };
    return PixelRect{whole(std::floor(left)), whole(std::floor(top)), whole(std::ceil(right)), whole(std::ceil(bottom))};
}

PixelRect moved(const PixelRect& r, int dx, int dy) { return PixelRect{r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }

// The device pixels a rectangle drawn through an upright transform touches, or with `inward`
// those it wholly covers.
std::optional<PixelRect> uprightBox(const cairo_matrix_t& m, const Rect& r, bool inward = false) {
    // A turned or skewed clip has no exact pixel box, so it gets no result and cannot be scrolled
    // from a layer.
    if (m.xy != 0 || m.yx != 0) return std::nullopt;
    double x0 = r.getMinX(), y0 = r.getMinY(), x1 = r.getMaxX(), y1 = r.getMaxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    // Node space has y up and the device y down, so a transform often mirrors the rectangle and
    // the transformed corners arrive in reverse order.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Written as a negated "less than" so that a NaN fails it as well; it also keeps the casts
    // below within the range of int.
    if (!(std::fabs(x0) < 1e8 && std::fabs(y0) < 1e8 && std::fabs(x1) < 1e8 && std::fabs(y1) < 1e8)) return std::nullopt;
    // Inward keeps pixels that are wholly covered, outward those merely touched: an edge pair 10.3
    // and 20.7 gives 11 to 20 inward and 10 to 21 outward. The small slack stops rounding noise
    // such as 20.0004 from adding a pixel on the outside.
    if (inward) {
        const auto low = [](double v) { return static_cast<int>(std::ceil(v - 1e-6)); };
        const auto high = [](double v) { return static_cast<int>(std::floor(v + 1e-6)); };
        return PixelRect{low(x0), low(y0), high(x1), high(y1)};
    }
    const auto low = [](double v) { return static_cast<int>(std::floor(v + 1e-3)); };
    const auto high = [](double v) { return static_cast<int>(std::ceil(v - 1e-3)); };
    return PixelRect{low(x0), low(y0), high(x1), high(y1)};
}

}  // namespace

// Tells whether `n` is `b` drawn (dx, dy) further on. First everything that decides the look must
// be equal, then the move must appear either in the transform or, for drawings made directly in
// device pixels, in the rectangle. A transform and a rectangle that both changed do not pass.
bool CairoRenderer::movedBy(const Command& b, const Command& n, double dx, double dy) {
    if (b.kind != n.kind || b.surface != n.surface || b.version != n.version || b.filter != n.filter ||
        b.clipped != n.clipped || b.alpha != n.alpha || b.additive != n.additive || !(b.color == n.color) ||
        b.polygon != n.polygon || !sameLinear(b.ctm, n.ctm) || !sameLinear(b.pattern, n.pattern) ||
        b.rect.size.width != n.rect.size.width || b.rect.size.height != n.rect.size.height) {
        return false;
    }
    // Closing a clip has no place of its own, so its matrices stay put whatever the shift and
    // would fail the tests below.
    if (n.kind == Command::Kind::PopClip) return true;
    const bool patternKept = near(b.pattern.x0, n.pattern.x0) && near(b.pattern.y0, n.pattern.y0);
    const bool rectKept = near(b.rect.origin.x, n.rect.origin.x) && near(b.rect.origin.y, n.rect.origin.y);
    // The node moved: its whole transform shifts.
    if (near(n.ctm.x0 - b.ctm.x0, dx) && near(n.ctm.y0 - b.ctm.y0, dy) && patternKept && rectKept) return true;
    // A blit on whole pixels moved: its rectangle shifts, and its picture with it.
    const bool ctmKept = near(b.ctm.x0, n.ctm.x0) && near(b.ctm.y0, n.ctm.y0);
    // The pattern maps device pixels back to picture pixels, so it shifts the other way. A blit at
    // x = 100 from texel 0 has pattern x0 = -100; moved to 90 it has -90, and old minus new gives
    // dx = -10. Other kinds do not read the pattern.
    const bool patternMoved = n.kind != Command::Kind::Paint ||
                              (near(b.pattern.x0 - n.pattern.x0, dx) && near(b.pattern.y0 - n.pattern.y0, dy));
    return ctmKept && unitLinear(n.ctm) && patternMoved && near(n.rect.origin.x - b.rect.origin.x, dx) &&
           near(n.rect.origin.y - b.rect.origin.y, dy);
}

// Walks the outermost commands and returns the first upright clip that stood in the same place
// last frame and whose content is the old content shifted by whole pixels. Any unmatched opening
// or closing ends the search, since the ranges could no longer be trusted to pair up.
std::optional<CairoRenderer::Scroll> CairoRenderer::findScroll() const {
    using K = Command::Kind;
    const PixelRect frame{0, 0, cairo_image_surface_get_width(frame_), cairo_image_surface_get_height(frame_)};
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const Command& clip = commands_[i];
        if (clip.kind == K::PopClip || clip.kind == K::EndGroup) return std::nullopt;
        if (clip.kind != K::ClipRect && clip.kind != K::ClipPolygon && clip.kind != K::BeginGroup) continue;
        const std::size_t end = closing<std::vector<Command>, K>(commands_, i);
        if (end == commands_.size()) return std::nullopt;
        const std::size_t at = i;
        // Continues behind the matching close, so a clip nested in another one is not a candidate
        // by itself.
        i = end;
        if (clip.kind != K::ClipRect || end == at + 1) continue;
        // The layer covers every pixel the clip touches; the frame's clip still cuts it.
        const std::optional<PixelRect> box = uprightBox(clip.ctm, clip.rect);
        if (!box || box->intersect(frame).empty()) continue;
        // The signature covers the clip's rectangle and transform, so an equal one means that the
        // window stood still and just its content may have moved.
        const auto before = std::find_if(previous_.begin(), previous_.end(), [&clip](const Command& c) {
            return c.kind == K::ClipRect && c.signature == clip.signature;
        });
        if (before == previous_.end()) continue;
        const auto prevAt = static_cast<std::size_t>(before - previous_.begin());
        const std::size_t prevEnd = closing<std::vector<Command>, K>(previous_, prevAt);
        if (prevEnd == previous_.size()) continue;
        // Pixels the clip covers in part must be blended with what lies beneath, so opaque copies
        // are later kept within this inner box.
        const PixelRect inner = uprightBox(clip.ctm, clip.rect, true).value_or(PixelRect{}).intersect(frame);
        Scroll scroll{at + 1, end, prevAt + 1, prevEnd, 0, 0, box->intersect(frame), inner, {}};
        if (findShift(scroll)) return scroll;
    }
    return std::nullopt;
}

// Collects pairs of an old and a new command that may be the same drawing, derives a shift from
// each, and accepts the first shift under which the whole content lines up. On success scroll
// holds the shift and the areas to redraw.
bool CairoRenderer::findShift(Scroll& scroll) const {
    using K = Command::Kind;
    // The layer is drawn apart from the frame and composited later. An additive paint needs the
    // colours beneath it, and a group's mask is fixed to frame pixels, so content with either is
    // left to ordinary damage.
    const auto covers = [](const Command& c) { return c.kind != K::BeginGroup && c.kind != K::EndGroup && !c.additive; };
    if (!std::all_of(commands_.begin() + static_cast<std::ptrdiff_t>(scroll.begin),
                     commands_.begin() + static_cast<std::ptrdiff_t>(scroll.end), covers) ||
        !std::all_of(previous_.begin() + static_cast<std::ptrdiff_t>(scroll.prevBegin),
                     previous_.begin() + static_cast<std::ptrdiff_t>(scroll.prevEnd), covers)) {
        return false;
    }
    // The shift, tried from pictures drawn once then and now (a written label, say), else from
    // the first picture now and each drawing of it then.
    std::map<const cairo_surface_t*, std::pair<int, std::size_t>> pictures;
    for (std::size_t k = scroll.prevBegin; k < scroll.prevEnd; ++k) {
        if (!previous_[k].surface) continue;
        // The count starts at 0 when the picture is first met; the stored index is that of its
        // latest drawing, which is the sole one when the count is 1.
        auto& seen = pictures[previous_[k].surface];
        ++seen.first;
        seen.second = k;
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Each candidate can cost a pass over all the content, so there are at most 8 from pictures
    // drawn once and 16 altogether.
    constexpr std::size_t kTries = 8;
    for (std::size_t f = scroll.begin; f < scroll.end && pairs.size() < kTries; ++f) {
        const auto it = commands_[f].surface ? pictures.find(commands_[f].surface) : pictures.end();
        if (it != pictures.end() && it->second.first == 1) pairs.emplace_back(it->second.second, f);
    }
    const auto first = std::find_if(commands_.begin() + static_cast<std::ptrdiff_t>(scroll.begin),
                                    commands_.begin() + static_cast<std::ptrdiff_t>(scroll.end),
                                    [](const Command& c) { return c.surface != nullptr; });
    // For a picture repeated in a list, such as one background for each row, each old drawing
    // suggests a different shift, and alignment decides which one holds.
    for (std::size_t k = scroll.prevBegin; k < scroll.prevEnd && pairs.size() < 2 * kTries; ++k) {
        if (first != commands_.end() && previous_[k].surface == first->surface) {
            pairs.emplace_back(k, static_cast<std::size_t>(first - commands_.begin()));
        }
    }
    for (const auto& [then, at] : pairs) {
        const Command& b = previous_[then];
        const Command& now = commands_[at];
        double dx = now.ctm.x0 - b.ctm.x0;
        double dy = now.ctm.y0 - b.ctm.y0;
        // A transform that did not move may still belong to a blit, whose matrix is the identity
        // and whose position is in its rectangle.
        if (near(dx, 0) && near(dy, 0)) {
            dx = now.rect.origin.x - b.rect.origin.x;
            dy = now.rect.origin.y - b.rect.origin.y;
        }
        if (near(dx, 0) && near(dy, 0)) dx = dy = 0;
        // Pixels are moved whole, so a shift of 2.5 is refused here. The pair itself must also fit
        // the shift before the dearer check of the full content. A shift of zero is accepted
        // further on just when nothing changed; otherwise normal damage repaints less than the
        // whole clip.
        if (!isWhole(dx) || !isWhole(dy) || !movedBy(b, now, dx, dy)) continue;
        scroll.dx = static_cast<int>(std::lround(dx));
        scroll.dy = static_cast<int>(std::lround(dy));
        // Still content must be the same throughout: the frame then keeps its pixels.
        if (alignedAfterShift(scroll) && (scroll.dx != 0 || scroll.dy != 0 || scroll.changed.empty())) return true;
    }
    return false;
}

// Pairs the content's commands in order, each with one that drew it moved by the shift. A
// pixel away from every unpaired command sees the same commands as the pixel it came from, in
// the same order: it keeps its colour. Those unpaired (come into view, gone out of it, or
// drawn otherwise) are drawn again where they lie now and where they came from.
bool CairoRenderer::alignedAfterShift(Scroll& scroll) const {
    // How far ahead a pairing is looked for past commands that came or went.
    constexpr std::size_t kResync = 16;
    // One Scroll is tried with several shifts, so the areas found for a refused shift must go.
    scroll.changed.clear();
    // Still, a command must be the very same, as the frame then keeps its pixels.
    const bool still = scroll.dx == 0 && scroll.dy == 0;
    // The bounds are checked first, so the search below may ask for indexes past either range and
    // simply gets false.
    const auto same = [&](std::size_t b, std::size_t n) {
        return b < scroll.prevEnd && n < scroll.end && movedBy(previous_[b], commands_[n], scroll.dx, scroll.dy) &&
               (!still || previous_[b].signature == commands_[n].signature);
    };
    // Notes where an unpaired command touches the clip. It fails for a command that draws nothing,
    // as a clip that came or went alters everything inside it and the shift cannot be kept.
    const auto changed = [&](const Command& c, int dx, int dy) {
        if (!c.draws()) return false;
        const PixelRect box = moved(boxOf(c.left, c.top, c.right, c.bottom), dx, dy).intersect(scroll.clip);
        if (!box.empty()) scroll.changed.push_back(box);
        return true;
    };
    std::size_t b = scroll.prevBegin;
    std::size_t n = scroll.begin;
    while (b < scroll.prevEnd || n < scroll.end) {
        if (same(b, n)) {
            ++b;
            ++n;
            continue;
        }
        // The nearest pairing again: after commands that came, or after commands that went.
        std::size_t added = b == scroll.prevEnd ? scroll.end - n : 0;
        std::size_t gone = n == scroll.end ? scroll.prevEnd - b : 0;
        // Looks up to 16 commands ahead on both sides for the nearest pair. With A B C D before
        // and B C D E now, B is found one step on in the old list, so A has gone; B, C and D pair,
        // and E is left as added. If neither side finds a pair, one command from each is marked
        // and the walk goes on, so it still ends.
        for (std::size_t k = 1; k <= kResync && added == 0 && gone == 0; ++k) {
            if (same(b, n + k)) added = k;
            if (same(b + k, n)) gone = k;
        }
        if (added > 0 && (gone == 0 || added <= gone)) {
            for (; added > 0; --added) {
                if (!changed(commands_[n++], 0, 0)) return false;
            }
        } else if (gone > 0) {
            for (; gone > 0; --gone) {
                // The old pixels of a vanished command travel with the layer, so the place to
                // redraw is its old box moved by the shift.
                if (!changed(previous_[b++], scroll.dx, scroll.dy)) return false;
            }
        } else if (!changed(commands_[n++], 0, 0) || !changed(previous_[b++], scroll.dx, scroll.dy)) {
            return false;
        }
    }
    return true;
}

namespace {

// The % operator keeps the sign of its left side: -3 % 10 is -3, and adding the size before a
// second % gives 7. The layer's origin moves in both directions and needs this.
int wrap(int v, int size) { return ((v % size) + size) % size; }

}  // namespace

// Brings the layer up to date with the content. The layer is a ring in both directions: a shift
// moves just its origin, the strips that came into view are drawn over those that left, and
// changed areas are redrawn.
void CairoRenderer::updateLayer(const Scroll& scroll) {
    const int w = scroll.clip.x1 - scroll.clip.x0;
    const int h = scroll.clip.y1 - scroll.clip.y0;
    const bool sized = layer_.surface && cairo_image_surface_get_width(layer_.surface) == w &&
                       cairo_image_surface_get_height(layer_.surface) == h;
    if (!sized) {
        if (layer_.surface) cairo_surface_destroy(layer_.surface);
        layer_.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        layer_.opaque.assign(static_cast<std::size_t>(h), ScrollLayer::Run{});
    }
    long long changed = 0;
    for (const PixelRect& r : scroll.changed) changed += r.area();
    // Old pixels are of use only if the layer showed this same window in the previous frame and
    // part of it remains in view. Once the changed areas add up to half of the window or more, a
    // full redraw replaces the many small ones.
    const bool current = sized && layer_.view == scroll.clip && layer_.frame + 1 == frameCount_ &&
                         std::abs(scroll.dx) < w && std::abs(scroll.dy) < h && 2 * changed < static_cast<long long>(w) * h;
    layer_.view = scroll.clip;
    layer_.frame = frameCount_;
    if (!current) {
        // A full redraw starts again with an unwrapped layer, so the content goes down in a single
        // part.
        layer_.originX = layer_.originY = 0;
        drawIntoLayer(scroll, PixelRect{0, 0, w, h});
        lastContentDrawn_ = static_cast<long long>(w) * h;
        return;
    }
    // View pixel p now shows what p - d showed.
    layer_.originX = wrap(layer_.originX - scroll.dx, w);
    // With a height of 400 and dy = -20 the origin goes from 0 to 20, so view row 0 now reads
    // layer row 20, which is what row 20 showed before.
    layer_.originY = wrap(layer_.originY - scroll.dy, h);
    // Content that moves down uncovers rows at the top, content that moves up uncovers them at the
    // bottom: dy = 30 gives rows 0 to 30, dy = -30 the last 30. A shift of 0 gives an empty strip,
    // which drawIntoLayer skips.
    const PixelRect rows = scroll.dy > 0 ? PixelRect{0, 0, w, scroll.dy} : PixelRect{0, h + scroll.dy, w, h};
    const PixelRect columns = scroll.dx > 0 ? PixelRect{0, 0, scroll.dx, h} : PixelRect{w + scroll.dx, 0, w, h};
    drawIntoLayer(scroll, rows);
    // The corner that both strips share is cut from the columns, so it is not drawn twice.
    drawIntoLayer(scroll, columns.intersect(PixelRect{0, rows.y0 == 0 ? rows.y1 : 0, w, rows.y0 == 0 ? h : rows.y0}));
    // The changed boxes are in frame pixels, while drawIntoLayer takes pixels counted from the
    // window's corner.
    for (const PixelRect& r : scroll.changed) drawIntoLayer(scroll, moved(r, -scroll.clip.x0, -scroll.clip.y0));
    lastContentDrawn_ = rows.area() + static_cast<long long>(std::abs(scroll.dx)) * (h - std::abs(scroll.dy)) + changed;
    lastContentMoved_ = static_cast<long long>(w) * h - lastContentDrawn_;
}

// Redraws one rectangle of the window, given in view pixels, from the content's commands. The clip
// that surrounds the content is not among them; it is applied when the layer is put on the frame.
void CairoRenderer::drawIntoLayer(const Scroll& scroll, const PixelRect& rect) {
    if (rect.empty()) return;
    const int w = cairo_image_surface_get_width(layer_.surface);
    const int h = cairo_image_surface_get_height(layer_.surface);
    cairo_surface_flush(layer_.surface);
    // Where the view wraps around the layer's edges the rectangle falls into up to four parts.
    for (int wrapX = 0; wrapX < 2; ++wrapX) {
        // With a width of 300 and an origin of 20, view columns 0 to 300 fall on layer columns 20
        // to 300 and, one wrap on, 0 to 20. Each part needs its own device offset and so its own
        // context.
        for (int wrapY = 0; wrapY < 2; ++wrapY) {
            const int shiftX = layer_.originX - wrapX * w;
            const int shiftY = layer_.originY - wrapY * h;
            const PixelRect part = moved(rect, shiftX, shiftY).intersect(PixelRect{0, 0, w, h});
            if (part.empty()) continue;
            // Frame pixels, as the commands give them, to layer pixels.
            cairo_surface_set_device_offset(layer_.surface, shiftX - scroll.clip.x0, shiftY - scroll.clip.y0);
            cairo_t* cr = cairo_create(layer_.surface);
            cairo_identity_matrix(cr);
            const PixelRect frameRect = moved(part, scroll.clip.x0 - shiftX, scroll.clip.y0 - shiftY);
            cairo_rectangle(cr, frameRect.x0, frameRect.y0, frameRect.x1 - frameRect.x0, frameRect.y1 - frameRect.y0);
            cairo_clip(cr);
            // The part still holds content that has scrolled out. It is cleared to transparent
            // first, because the commands blend over what they find and would let it show through.
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            for (std::size_t i = scroll.begin; i < scroll.end; ++i) execute(cr, commands_[i]);
            cairo_destroy(cr);
            cairo_surface_flush(layer_.surface);
            // The rows are in layer pixels here. Their opaque runs must be measured again after
            // each drawing, as opaqueRects relies on them to leave out what lies beneath.
            findOpaqueRuns(part.y0, part.y1);
        }
    }
    // Cairo applies a device offset also when the surface is a source, so leaving it set would
    // displace the layer in paintLayer.
    cairo_surface_set_device_offset(layer_.surface, 0, 0);
    cairo_surface_mark_dirty(layer_.surface);
}

long long CairoRenderer::lastContentCopied() const {
    long long copied = 0;
    for (const PixelRect& r : layerOpaque_) copied += r.area();
    return copied;
}

// Keeps for each row the longest stretch of fully opaque pixels, the first one among equals. Whole
// rows are read even if a part was redrawn, since a run may reach beyond that part.
void CairoRenderer::findOpaqueRuns(int firstRow, int endRow) {
    const unsigned char* data = cairo_image_surface_get_data(layer_.surface);
    const int stride = cairo_image_surface_get_stride(layer_.surface);
    const int w = cairo_image_surface_get_width(layer_.surface);
    for (int y = firstRow; y < endRow; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        ScrollLayer::Run best;
        ScrollLayer::Run run;
        for (int x = 0; x < w; ++x) {
            // Alpha is the top byte, so a pixel of at least 0xff000000 is opaque whatever its
            // colour.
            if (row[x] < 0xff000000u) continue;
            // A run that did not end at the pixel just before x was broken by a gap, so a new one
            // starts here. Opaque columns 0 to 40 and 50 to 290 leave 50 to 290 as the best.
            if (run.x1 != x) run.x0 = x;
            run.x1 = x + 1;
            if (run.x1 - run.x0 > best.x1 - best.x0) best = run;
        }
        layer_.opaque[static_cast<std::size_t>(y)] = best;
    }
}

// Rows whose runs meet make a shape (a card of a list, say); each shape gives a rectangle over
// the rows nearly as wide as its widest, and one over each block of narrower rows (its rounded
// corners), each as wide as all of its rows are opaque.
std::vector<PixelRect> CairoRenderer::opaqueRects(const Scroll& scroll) const {
    // Rows within 16 pixels of a shape's widest count as its core, and widths below 32 are dropped
    // as not worth a rectangle of their own.
    constexpr int kNarrowing = 16;
    constexpr int kNarrowest = 32;
    const int w = cairo_image_surface_get_width(layer_.surface);
    const int h = cairo_image_surface_get_height(layer_.surface);
    const auto runAt = [&](int y) {
        const ScrollLayer::Run& run = layer_.opaque[static_cast<std::size_t>(wrap(y - layer_.view.y0 + layer_.originY, h))];
        // Layer column l shows on view column l - origin, wrapped: a run may fall into two parts.
        int x0 = run.x0 - layer_.originX;
        int x1 = run.x1 - layer_.originX;
        // Undoing the origin can push a run off the left edge. With a width of 300 and an origin
        // of 100, run 50 to 250 becomes -50 to 150, and its longer part 0 to 150 is kept. Run 50
        // to 120 becomes -50 to 20, whose longer part wraps to 250 to 300. A run wholly to the
        // left just moves by the width.
        if (x1 <= 0) {
            x0 += w;
            x1 += w;
        } else if (x0 < 0 && -x0 > x1) {
            x0 += w;
            x1 = w;
        } else if (x0 < 0) {
            x0 = 0;
        }
        // Held to the inner box, so that no copied pixel lies on an edge the clip covers in part.
        // A run outside it ends up with its right end before its left, which the width test drops.
        return ScrollLayer::Run{std::max(x0 + layer_.view.x0, scroll.inner.x0), std::min(x1 + layer_.view.x0, scroll.inner.x1)};
    };
    std::vector<ScrollLayer::Run> runs;
    for (int y = scroll.inner.y0; y < scroll.inner.y1; ++y) runs.push_back(runAt(y));
    const auto wide = [](const ScrollLayer::Run& r) { return r.x1 - r.x0 >= kNarrowest; };
    std::vector<PixelRect> rects;
    for (std::size_t top = 0; top < runs.size();) {
        if (!wide(runs[top])) {
            ++top;
            continue;
        }
        std::size_t end = top;
        int widest = 0;
        // A shape goes on while each row's run overlaps that of its first row; a gap between two
        // cards, or a run elsewhere, ends it.
        for (; end < runs.size() && wide(runs[end]) && runs[end].x0 < runs[top].x1 && runs[end].x1 > runs[top].x0; ++end) {
            widest = std::max(widest, runs[end].x1 - runs[end].x0);
        }
        const auto core = [&](std::size_t y) { return runs[y].x1 - runs[y].x0 >= widest - kNarrowing; };
        for (std::size_t y = top; y < end;) {
            std::size_t last = y;
            PixelRect r{runs[y].x0, scroll.inner.y0 + static_cast<int>(y), runs[y].x1, 0};
            // Takes consecutive rows of the same class and narrows the rectangle to what all of
            // them share. The first row matches itself, so `last` moves on at least once and the
            // outer loop ends. With a widest row of 300, rows of 284 and more form the core.
            for (; last < end && core(last) == core(y); ++last) {
                r.x0 = std::max(r.x0, runs[last].x0);
                r.x1 = std::min(r.x1, runs[last].x1);
            }
            r.y1 = scroll.inner.y0 + static_cast<int>(last);
            // Rows that lean to different sides may share less than any one of them has, so the
            // width is checked again.
            if (r.x1 - r.x0 >= kNarrowest) rects.push_back(r);
            y = last;
        }
        top = end;
    }
    return rects;
}

// Overwrites band pixels with layer pixels, with no blending and no regard to cairo's clip. It is
// therefore meant for rectangles from opaqueRects, cut to the band's rows; the caller flushes the
// band before and marks it dirty after.
void CairoRenderer::copyLayer(cairo_surface_t* band, int firstRow, const PixelRect& rect) const {
    const unsigned char* from = cairo_image_surface_get_data(layer_.surface);
    const int fromStride = cairo_image_surface_get_stride(layer_.surface);
    const int w = cairo_image_surface_get_width(layer_.surface);
    const int h = cairo_image_surface_get_height(layer_.surface);
    unsigned char* to = cairo_image_surface_get_data(band);
    const int toStride = cairo_image_surface_get_stride(band);
    for (int y = rect.y0; y < rect.y1; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            from + static_cast<std::ptrdiff_t>(wrap(y - layer_.view.y0 + layer_.originY, h)) * fromStride);
        auto* out = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y - firstRow) * toStride);
        for (int x = rect.x0; x < rect.x1;) {
            const int l = wrap(x - layer_.view.x0 + layer_.originX, w);
            // Each copy stops at the layer's right edge and the next goes on at column 0. For
            // width 300, origin 20 and a full row that is 280 pixels, then 20.
            const int n = std::min(rect.x1 - x, w - l);
            std::memcpy(out + x, row + l, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
            x += n;
        }
    }
}

// Blends the layer over the frame through the clip in force, which is what gives the clip's partly
// covered edge pixels and the transparent parts of the content their right colours. Offsets are
// whole, so layer pixels meet frame pixels one to one.
void CairoRenderer::paintLayer(cairo_t* cr) const {
    const int w = cairo_image_surface_get_width(layer_.surface);
    const int h = cairo_image_surface_get_height(layer_.surface);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (int wrapX = 0; wrapX < 2; ++wrapX) {
        for (int wrapY = 0; wrapY < 2; ++wrapY) {
            // Layer pixel l shows on view pixel l - origin, wrapped.
            const int shiftX = wrapX * w - layer_.originX;
            const int shiftY = wrapY * h - layer_.originY;
            // Each wrapped copy of the layer shows a part of the window; without a wrap three of
            // the four are empty.
            const PixelRect part = PixelRect{shiftX, shiftY, shiftX + w, shiftY + h}.intersect(PixelRect{0, 0, w, h});
            if (part.empty()) continue;
            cairo_set_source_surface(cr, layer_.surface, layer_.view.x0 + shiftX, layer_.view.y0 + shiftY);
            cairo_rectangle(cr, layer_.view.x0 + part.x0, layer_.view.y0 + part.y0, part.x1 - part.x0, part.y1 - part.y0);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

namespace {

// Rough cost of a pixel of each command, in units of a plain copied pixel.
double pixelCost(bool filtered, bool blended) { return (filtered ? 6.0 : 1.0) + (blended ? 1.0 : 0.0); }

// Below this much work (in copied pixels) a band is not worth a thread's wake-up.
constexpr double kBandWork = 400000;

}  // namespace

// Splits the frame into bands of about equal estimated work rather than equal height, so that
// threads finish at about the same time. Bands are ordered, do not overlap and together cover all
// rows.
std::vector<CairoRenderer::Band> CairoRenderer::planBands(const DamageRegion& damage, const Scroll* scroll) const {
    const int height = cairo_image_surface_get_height(frame_);
    std::vector<double> rows(static_cast<std::size_t>(height) + 1, 0.0);
    // Stores a span of rows as a rise at its start and a fall at its end, so its cost does not
    // depend on its height. A rectangle on rows 10 to 20 and 100 wide adds 100 at 10 and takes it
    // off at 20; the running sum then gives 100 for rows 10 to 19. The end may equal the height,
    // hence the extra element.
    auto spread = [&rows](const PixelRect& r, double perRow) {
        rows[static_cast<std::size_t>(r.y0)] += perRow;
        rows[static_cast<std::size_t>(r.y1)] -= perRow;
    };
    for (const PixelRect& r : damage.rects()) {
        spread(r, r.x1 - r.x0);
        for (std::size_t i = 0; i < commands_.size(); ++i) {
            const Command& c = commands_[i];
            // A scroll's content comes from its layer, at about the cost of the clear counted above.
            if (!c.draws() || (scroll && i >= scroll->begin && i < scroll->end)) continue;
            const PixelRect box{static_cast<int>(std::max(c.left, -1e9f)), static_cast<int>(std::max(c.top, -1e9f)),
                                static_cast<int>(std::min(c.right, 1e9f)), static_cast<int>(std::min(c.bottom, 1e9f))};
            const PixelRect part = box.intersect(r);
            if (part.empty()) continue;
            const bool filtered = c.kind == Command::Kind::Paint && c.filter != CAIRO_FILTER_FAST;
            // A filtered, faded pixel costs 7 and a plain copied one 1. Closing a group composites
            // everything it drew, so it counts as blended.
            const double cost = pixelCost(filtered, c.alpha < 1 || c.additive || c.kind == Command::Kind::EndGroup);
            spread(part, (part.x1 - part.x0) * cost);
            // Nothing under the layer's opaque parts is drawn.
            if (scroll && i < scroll->begin) {
                // Takes back what was just added where the layer's opaque parts will hide the
                // command, as playBack does not draw there.
                for (const PixelRect& o : layerOpaque_) {
                    const PixelRect hidden = o.intersect(part);
                    if (!hidden.empty()) spread(hidden, -(hidden.x1 - hidden.x0) * cost);
                }
            }
        }
    }
    double total = 0;
    // Turns the rises and falls into a cost for each row, in place, and adds up the total on the
    // way.
    for (int y = 0; y < height; ++y) {
        rows[static_cast<std::size_t>(y) + 1] += rows[static_cast<std::size_t>(y)];
        total += rows[static_cast<std::size_t>(y)];
    }
    // A total of 1,000,000 units over 400,000 per band gives 2.5, cut to 2 bands; less than two
    // bands' worth stays on a single band.
    const int count = static_cast<int>(std::clamp(total / kBandWork, 1.0, static_cast<double>(workers_->bands())));
    std::vector<Band> bands;
    double done = 0;
    int top = 0;
    for (int y = 0; y < height && static_cast<int>(bands.size()) < count - 1; ++y) {
        done += rows[static_cast<std::size_t>(y)];
        // Cuts where the work so far reaches the next equal share: with 3 bands and a total of
        // 900, at the first rows that bring it to 300 and 600.
        if (done >= total * static_cast<double>(bands.size() + 1) / count) {
            bands.push_back(Band{top, y + 1});
            top = y + 1;
        }
    }
    // The last band takes all remaining rows. It can be empty if a cut fell on the bottom row, and
    // playBack returns at once for such a band.
    bands.push_back(Band{top, height});
    return bands;
}

// Decides whether AffineBlit can stand in for cairo. A clipped paint shows part of a picture and
// stays with cairo. record and playRange both ask this, so a picture is prepared under the same
// test that later draws it.
bool CairoRenderer::drawnByBlit(const Command& c) {
    if (c.kind != Command::Kind::Paint || c.clipped) return false;
    const cairo_format_t format = cairo_image_surface_get_format(c.surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    cairo_matrix_t inverse = c.ctm;
    // The blit maps device pixels back into the picture, so a transform without an inverse cannot
    // use it.
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    if (c.filter == CAIRO_FILTER_BILINEAR) return true;
    // Whole-pixel copies stay on pixman's fast paths unless faded or added.
    const auto whole = [](double v) { return v == std::floor(v); };
    // filterFor chooses the fast filter within a tolerance, so scale and offsets are checked again
    // here for exact whole values.
    return c.filter == CAIRO_FILTER_FAST && (c.alpha < 1 || c.additive) && c.ctm.xx == 1 && c.ctm.yy == 1 && c.ctm.xy == 0 &&
           c.ctm.yx == 0 && whole(c.ctm.x0) && whole(c.ctm.y0) && c.pattern.xx == 1 && c.pattern.yy == 1 &&
           c.pattern.xy == 0 && c.pattern.yx == 0 && whole(c.pattern.x0) && whole(c.pattern.y0);
}

namespace {

// The parts of `rects` outside every hole.
std::vector<PixelRect> outside(std::vector<PixelRect> rects, const std::vector<PixelRect>& holes) {
    // Cuts the holes out one after another, each from what the previous ones left. A hole at x 20
    // to 60, y 30 to 50 in a 100 by 100 rectangle leaves full-width strips above and below and two
    // pieces beside it. Pieces of one rectangle do not overlap.
    std::vector<PixelRect> kept;
    for (const PixelRect& hole : holes) {
        kept.clear();
        for (const PixelRect& r : rects) {
            const PixelRect cut = r.intersect(hole);
            if (cut.empty()) {
                kept.push_back(r);
                continue;
            }
            for (const PixelRect& part : {PixelRect{r.x0, r.y0, r.x1, cut.y0}, PixelRect{r.x0, cut.y1, r.x1, r.y1},
                                          PixelRect{r.x0, cut.y0, cut.x0, cut.y1}, PixelRect{cut.x1, cut.y0, r.x1, cut.y1}}) {
                if (!part.empty()) kept.push_back(part);
            }
        }
        rects.swap(kept);
    }
    return rects;
}

// Cairo intersects this with the clip already set. An empty list makes an empty path, and clipping
// to that shuts out all drawing, which playBack relies on when copied parts cover everything.
void clipTo(cairo_t* cr, const std::vector<PixelRect>& rects) {
    for (const PixelRect& r : rects) cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    cairo_clip(cr);
}

}  // namespace

// Redraws the damaged pixels of one band. Several bands run at the same time, so it reads the
// shared members without changing them and writes only to its own rows of the frame.
void CairoRenderer::playBack(const Band& band, const DamageRegion& damage, const Scroll* scroll) const {
    const int width = cairo_image_surface_get_width(frame_);
    const int stride = cairo_image_surface_get_stride(frame_);
    if (band.bottom <= band.top) return;
    const PixelRect rows{0, band.top, width, band.bottom};
    std::vector<PixelRect> rects;
    for (const PixelRect& r : damage.rects()) {
        const PixelRect part = r.intersect(rows);
        if (!part.empty()) rects.push_back(part);
    }
    if (rects.empty()) return;
    // Each band is a surface of its own over its rows of the frame, so bands never share
    // cairo state; the device offset keeps frame coordinates.
    unsigned char* data = cairo_image_surface_get_data(frame_) + static_cast<std::ptrdiff_t>(band.top) * stride;
    // The surface is a view onto the frame's own memory, so drawing lands there without a copy
    // back.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, band.bottom - band.top, stride);
    cairo_surface_set_device_offset(surface, 0, -band.top);
    cairo_t* cr = cairo_create(surface);
    // A clip equal to the whole band would cut nothing, so it is not set.
    if (!(rects.size() == 1 && rects.front() == rows)) clipTo(cr, rects);
    // Where the scrolled content is opaque it is copied from its layer, and nothing under it drawn.
    std::vector<PixelRect> copied;
    if (scroll) {
        for (const PixelRect& r : layerOpaque_) {
            const PixelRect part = r.intersect(rows);
            if (!part.empty()) copied.push_back(part);
        }
    }
    const std::vector<PixelRect> under = copied.empty() ? rects : outside(rects, copied);
    // Saved so that the narrower clip around the copied parts can be lifted again: commands above
    // the scrolled content must be able to draw on those parts too.
    cairo_save(cr);
    if (!copied.empty()) clipTo(cr, under);
    // Damaged pixels start again from opaque black. Without this, blended commands would add to
    // the colours of the last frame.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (!scroll) {
        playRange(cr, surface, band.top, rects, 0, commands_.size());
        cairo_restore(cr);
    } else {
        // Up to the view's clip, its content from the layer, the clip's close; then what lies over.
        if (!under.empty()) {
            // The range ends just after the clip's opening command, so the clip is in force while
            // the layer is painted, and the command at scroll->end closes it.
            playRange(cr, surface, band.top, under, 0, scroll->begin);
            paintLayer(cr);
            execute(cr, commands_[scroll->end]);
        }
        cairo_restore(cr);
        cairo_surface_flush(surface);
        // The copies come after everything beneath and before everything above, as they overwrite
        // pixels outright.
        for (const PixelRect& r : copied) copyLayer(surface, band.top, r);
        cairo_surface_mark_dirty(surface);
        // The scrolled clip is an outermost one, so the remaining commands start with no clip or
        // group open, as playRange assumes.
        playRange(cr, surface, band.top, rects, scroll->end + 1, commands_.size());
    }
    cairo_destroy(cr);
    // Finishing makes cairo let go of the frame's memory before the band returns.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Replays a run of commands, skipping drawings that miss every rectangle. It counts open clips and
// groups itself because the direct blit knows nothing of cairo's clip or of a group's temporary
// surface.
void CairoRenderer::playRange(cairo_t* cr, cairo_surface_t* surface, int firstRow, const std::vector<PixelRect>& rects,
                              std::size_t begin, std::size_t end) const {
    using K = Command::Kind;
    int scopes = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Command& c = commands_[i];
        const bool seen = std::any_of(rects.begin(), rects.end(), [&c](const PixelRect& r) {
            return c.left < static_cast<float>(r.x1) && c.right > static_cast<float>(r.x0) &&
                   c.top < static_cast<float>(r.y1) && c.bottom > static_cast<float>(r.y0);
        });
        if (c.kind == K::PopClip || c.kind == K::EndGroup) --scopes;
        if (c.kind == K::ClipRect || c.kind == K::ClipPolygon || c.kind == K::BeginGroup) ++scopes;
        // Clips and groups always run, so that each opening meets its closing.
        if (c.draws() && c.kind != K::EndGroup && !seen) continue;
        // Outside clips and groups the only clip is the band's rectangles, which a blit can keep.
        if (scopes == 0 && drawnByBlit(c)) {
            // Inverting the transform and then applying the pattern gives device to node to
            // picture; cairo_matrix_multiply applies its first operand first.
            cairo_matrix_t toPicture = c.ctm;
            cairo_matrix_invert(&toPicture);
            cairo_matrix_multiply(&toPicture, &toPicture, &c.pattern);
            const AffineBlit blit(c.surface, toPicture, c.alpha, c.additive);
            const PixelRect box{static_cast<int>(std::floor(c.left)), static_cast<int>(std::floor(c.top)),
                                static_cast<int>(std::ceil(c.right)), static_cast<int>(std::ceil(c.bottom))};
            cairo_surface_flush(surface);
            // Each rectangle is blended separately, so a faded picture would go down twice where
            // two of them overlapped; the list has to be disjoint.
            for (const PixelRect& r : rects) blit.draw(surface, firstRow, r.intersect(box));
            cairo_surface_mark_dirty(surface);
            continue;
        }
        execute(cr, c);
    }
}

// Sends a command one of three ways. Under a capturing target it is stored with a reference of its
// own, which release gives back later. Outside recording it runs at once on the current context.
// Otherwise record keeps it for the frame.
void CairoRenderer::submit(Command command) {
    if (std::vector<Command>* capture = targets_.back().capture) {
        if (command.surface) cairo_surface_reference(command.surface);
        capture->push_back(std::move(command));
        return;
    }
    if (!recording()) {
        execute(context(), command);
        return;
    }
    record(std::move(command));
}

namespace {

// Folds everything that decides a command's pixels into one number. The surface counts by address,
// which works because the commands compared against still hold their references, so a new surface
// cannot take an old one's address. The version tells apart two contents of the same surface.
// Bounds are left out, since they follow from the other values.
std::uint64_t signatureOf(const auto& c) {
    std::uint64_t h = mixSignature(static_cast<std::uint64_t>(c.kind), reinterpret_cast<std::uintptr_t>(c.surface));
    h = mixSignature(h, c.version);
    h = mixMatrix(h, c.ctm);
    h = mixMatrix(h, c.pattern);
    h = mixSignature(h, static_cast<std::uint64_t>(c.filter));
    for (float v : {c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height}) h = mixSignature(h, bitsOf(v));
    h = mixSignature(h, (c.clipped ? 1u : 0u) | (c.additive ? 2u : 0u));
    h = mixSignature(h, bitsOf(c.alpha));
    h = mixSignature(h, (std::uint64_t{c.color.r} << 24) | (std::uint64_t{c.color.g} << 16) | (std::uint64_t{c.color.b} << 8) | c.color.a);
    for (const Vec2& p : c.polygon) h = mixSignature(mixSignature(h, bitsOf(p.x)), bitsOf(p.y));
    return h;
}

}  // namespace

// Stores a command with its signature and its bounds cut to the open clips. The earlier commands
// may be dropped for a covering picture just while no scope is open; inside one, the opening would
// be lost and its close left without a partner.
void CairoRenderer::record(Command command) {
    using K = Command::Kind;
    // A feature screen's background hides the whole frame drawn before it: none of it need be drawn.
    if (openScopes_ == 0 && coversFrame(command)) release(commands_);
    const Scope outer = scopes_.back();
    // Mixing in the enclosing scope makes the same fill under another clip a different command, so
    // moving a clip damages what it shows.
    command.signature = mixSignature(outer.signature, signatureOf(command));
    // Done on the recording thread, before the bands build their blits from the same picture.
    if (drawnByBlit(command)) AffineBlit::prepare(command.surface, command.version);
    switch (command.kind) {
        case K::ClipRect:
        case K::ClipPolygon: {
            const PixelRect box = deviceBox(command.ctm, command.kind == K::ClipRect ? cornersOf(command.rect) : command.polygon);
            // A nested clip can only narrow the box it inherits, and its signature becomes the
            // base for all commands inside it.
            scopes_.push_back(Scope{command.signature, outer.box.intersect(box)});
            ++openScopes_;
            break;
        }
        case K::BeginGroup:
            scopes_.push_back(Scope{command.signature, outer.box});
            ++openScopes_;
            break;
        case K::PopClip:
        case K::EndGroup:
            // A close without an opening leaves the base scope in place, so scopes_.back() stays
            // valid.
            if (openScopes_ > 0) {
                --openScopes_;
                scopes_.pop_back();
            }
            if (command.kind == K::EndGroup) {
                // The group is painted through its mask over everything its clips let through.
                const Scope& around = scopes_.back();
                // The scope popped above was the group's own. The close paints outside the group,
                // so its signature is formed again from the surrounding scope, and its bounds are
                // that scope's whole box.
                command.signature = mixSignature(around.signature, signatureOf(command));
                command.left = static_cast<float>(around.box.x0);
                command.top = static_cast<float>(around.box.y0);
                command.right = static_cast<float>(around.box.x1);
                command.bottom = static_cast<float>(around.box.y1);
            }
            break;
        case K::Paint:
        case K::Fill:
            // Parts outside the clips are invisible, so cutting the bounds keeps them from causing
            // damage or cost.
            command.left = std::max(command.left, static_cast<float>(outer.box.x0));
            command.top = std::max(command.top, static_cast<float>(outer.box.y0));
            command.right = std::min(command.right, static_cast<float>(outer.box.x1));
            command.bottom = std::min(command.bottom, static_cast<float>(outer.box.y1));
            break;
    }
    // The command outlives this frame as part of previous_, while the cache or popStencil may drop
    // the surface earlier.
    if (command.surface) cairo_surface_reference(command.surface);
    commands_.push_back(std::move(command));
}

// Accepts a plain opaque picture over the whole target. The RGB24 format is the proof of opacity,
// and the identity transform is what blit gives its commands, so the rectangle can be compared in
// device pixels.
bool CairoRenderer::coversFrame(const Command& c) const {
    if (c.kind != Command::Kind::Paint || c.clipped || c.additive || c.alpha < 1 || !c.surface) return false;
    if (cairo_image_surface_get_format(c.surface) != CAIRO_FORMAT_RGB24) return false;
    const cairo_matrix_t& m = c.ctm;
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || m.x0 != 0 || m.y0 != 0) return false;
    const Size frame = targetSize();
    return c.rect.getMinX() <= 0 && c.rect.getMinY() <= 0 && c.rect.getMaxX() >= frame.width &&
           c.rect.getMaxY() >= frame.height;
}

// Gives back the references taken by record and by the capture in submit; clearing the list
// without this would leak the surfaces.
void CairoRenderer::release(std::vector<Command>& commands) {
    for (auto& c : commands) {
        if (c.surface) cairo_surface_destroy(c.surface);
    }
    commands.clear();
}

void CairoRenderer::setBounds(Command& command, const Rect& userRect) const {
    AffineTransform t{static_cast<float>(command.ctm.xx), static_cast<float>(command.ctm.yx), static_cast<float>(command.ctm.xy),
                      static_cast<float>(command.ctm.yy), static_cast<float>(command.ctm.x0), static_cast<float>(command.ctm.y0)};
    const Rect device = t.apply(userRect);
    // A pixel of margin covers filtering and antialiasing at the edges.
    command.left = device.getMinX() - 1;
    command.top = device.getMinY() - 1;
    command.right = device.getMaxX() + 1;
    command.bottom = device.getMaxY() + 1;
}

// Runs one command on a context whose matrix is the identity. Paint and Fill restore what they
// change, but a clip leaves its cairo_save open until PopClip, so openings and closings must
// arrive in pairs.
void CairoRenderer::execute(cairo_t* cr, const Command& c) const {
    using K = Command::Kind;
    switch (c.kind) {
        case K::Paint: {
            cairo_save(cr);
            cairo_set_matrix(cr, &c.ctm);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(c.surface);
            cairo_pattern_set_matrix(pattern, &c.pattern);
            cairo_pattern_set_filter(pattern, c.filter);
            // Limits the paint to the node's rectangle, so that neighbouring parts of a shared
            // picture do not show.
            if (c.clipped) {
                cairo_rectangle(cr, c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
                cairo_clip(cr);
            }
            cairo_set_source(cr, pattern);
            if (c.additive) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
            // Painting a picture that does not repeat is bounded by the picture itself, which
            // spares the antialiased mask that filling a rotated rectangle costs.
            if (c.alpha >= 1) {
                cairo_paint(cr);
            } else {
                cairo_paint_with_alpha(cr, c.alpha);
            }
            cairo_restore(cr);
            cairo_pattern_destroy(pattern);
            break;
        }
        case K::Fill:
            cairo_save(cr);
            cairo_set_matrix(cr, &c.ctm);
            cairo_rectangle(cr, c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
            cairo_set_source_rgba(cr, c.color.r / 255.0, c.color.g / 255.0, c.color.b / 255.0, c.color.a / 255.0);
            cairo_fill(cr);
            cairo_restore(cr);
            break;
        case K::ClipRect:
            cairo_save(cr);
            cairo_set_matrix(cr, &c.ctm);
            cairo_rectangle(cr, c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
            // The path was turned into device positions while the node's matrix was set, so
            // resetting the matrix does not move it. Later commands start from the identity again.
            cairo_identity_matrix(cr);
            cairo_clip(cr);
            break;
        case K::ClipPolygon:
            cairo_save(cr);
            cairo_set_matrix(cr, &c.ctm);
            for (std::size_t i = 0; i < c.polygon.size(); ++i) {
                if (i == 0) {
                    cairo_move_to(cr, c.polygon[i].x, c.polygon[i].y);
                } else {
                    cairo_line_to(cr, c.polygon[i].x, c.polygon[i].y);
                }
            }
            cairo_close_path(cr);
            cairo_identity_matrix(cr);
            cairo_clip(cr);
            break;
        case K::PopClip: cairo_restore(cr); break;
        // Drawing goes to a temporary surface until the matching EndGroup.
        case K::BeginGroup: cairo_push_group(cr); break;
        case K::EndGroup:
            // The group becomes the source and is then painted through the mask, whose pixels lie
            // one to one on the frame. Without a mask nothing is painted, but the group is still
            // popped and cairo's state stays balanced.
            cairo_pop_group_to_source(cr);
            cairo_save(cr);
            cairo_identity_matrix(cr);
            if (c.surface) cairo_mask_surface(cr, c.surface, 0, 0);
            cairo_restore(cr);
            break;
    }
}

// Returns 0 outside the frame and before the first one; otherwise the pixel as cairo stores it,
// alpha in the top byte and colours premultiplied.
std::uint32_t CairoRenderer::framePixel(int x, int y) const {
    if (!frame_) return 0;
    const int w = cairo_image_surface_get_width(frame_);
    const int h = cairo_image_surface_get_height(frame_);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const unsigned char* data = cairo_image_surface_get_data(frame_);
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(frame_))[x];
}

bool CairoRenderer::saveFrame(const std::string& path) const {
    if (!frame_) return false;
    if (cairo_surface_write_to_png(frame_, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        warn("screenshot: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

void CairoRenderer::pushTarget(cairo_surface_t* surface, const AffineTransform& designToDevice) {
    targets_.push_back(Target{surface, cairo_create(surface), designToDevice});
}

void CairoRenderer::popTarget() {
    if (targets_.empty()) return;
    // A capturing target has no context and borrows the surface of the target below, so there is
    // nothing to destroy or flush.
    if (!targets_.back().capture) {
        cairo_destroy(targets_.back().cr);
        cairo_surface_flush(targets_.back().surface);
    }
    targets_.pop_back();
}

Size CairoRenderer::targetSize() const {
    cairo_surface_t* s = targets_.back().surface;
    return Size(static_cast<float>(cairo_image_surface_get_width(s)), static_cast<float>(cairo_image_surface_get_height(s)));
}

// Returns a surface that belongs to the texture or to the cache; the caller must not destroy it.
// Each use stamps the entry with the current frame for trimCaches. The entry also holds the
// texture, so its address in the key cannot pass to another texture meanwhile.
cairo_surface_t* CairoRenderer::variantFor(Texture2D* texture, const VariantKey& key) {
    if (key.tint == 0xffffffu && key.whiteStep == 0 && key.halvings == 0 && key.width == 0 && !key.opaque) {
        return texture->getSurface();
    }
    auto it = variants_.find(key);
    if (it == variants_.end()) {
        // This can add entries of its own for the steps in between, which is why the new entry is
        // placed only afterwards.
        cairo_surface_t* surface = makeVariant(texture, key);
        it = variants_.emplace(key, Variant{RefPtr<Texture2D>(texture), surface, frameCount_}).first;
    }
    it->second.lastUsed = frameCount_;
    return it->second.surface;
}

// Takes one property off the key at a time and builds on the cached result for the rest. An
// opaque, tinted 300 by 200 copy is made from the tinted one, that from the plain 300 by 200 one,
// and that from a halved picture. The returned surface carries one reference, which the cache
// takes over.
cairo_surface_t* CairoRenderer::makeVariant(Texture2D* texture, const VariantKey& key) {
    if (key.opaque) {
        VariantKey base = key;
        base.opaque = false;
        cairo_surface_t* source = variantFor(texture, base);
        cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(source),
                                                          cairo_image_surface_get_height(source));
        cairo_t* cr = cairo_create(rgb);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        return rgb;
    }
    // A reduced copy is tinted after reducing (a tint scales premultiplied channels, as the
    // filters average them), so that no whole-size tinted copy is kept.
    if ((key.width > 0 || key.halvings > 0) && key.tint != 0xffffffu && key.whiteStep == 0) {
        // Whitened pictures do not take this way: whitening depends on an alpha threshold, so it
        // has to happen before reducing blurs the edges.
        VariantKey plain = key;
        plain.tint = 0xffffffu;
        return recolour(copyOf(variantFor(texture, plain)), key);
    }
    if (key.width > 0) {
        VariantKey base = key;
        // The halvings stay in the key, so the resampling starts from a reduced picture when one
        // was asked for.
        base.width = base.height = 0;
        cairo_surface_t* source = variantFor(texture, base);
        const double sw = cairo_image_surface_get_width(source);
        const double sh = cairo_image_surface_get_height(source);
        cairo_surface_t* scaled = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, key.width, key.height);
        cairo_t* cr = cairo_create(scaled);
        cairo_scale(cr, key.width / sw, key.height / sh);
        cairo_set_source_surface(cr, source, 0, 0);
        // Made once and then reused, so the better (slower) filter is worth it here.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        // Repeats the border pixels outward; otherwise the filter would mix transparency into the
        // edges.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(scaled);
        return scaled;
    }
    if (key.halvings > 0) {
        // A picture decoded for small drawings holds its reduction itself.
        if (key.tint == 0xffffffu && key.whiteStep == 0) {
            // The texture keeps its own reduction, and the cache destroys its entries later, so
            // the cache needs a reference of its own.
            if (cairo_surface_t* reduced = texture->getReducedSurface(key.halvings)) return cairo_surface_reference(reduced);
        }
        VariantKey base = key;
        // Each level is made from the one above and is cached too, so three halvings leave two
        // shorter steps ready for reuse.
        --base.halvings;
        return PictureHalver::halve(variantFor(texture, base));
    }
    return recolour(copyOf(texture->getSurface()), key);
}

// Changes the surface in place and returns the same one. The tint comes first, since the other way
// round it would colour the white just added.
cairo_surface_t* CairoRenderer::recolour(cairo_surface_t* surface, const VariantKey& key) {
    if (key.tint != 0xffffffu) {
        tint(surface, Color3B{static_cast<std::uint8_t>(key.tint >> 16), static_cast<std::uint8_t>(key.tint >> 8),
                              static_cast<std::uint8_t>(key.tint)});
    }
    if (key.whiteStep > 0) whiten(surface, static_cast<float>(key.whiteStep) / 100.0f);
    return surface;
}

// Drops copies whose texture nothing else holds, whose texture has a newer version, or which went
// unused for 120 or 600 frames. Commands still in previous_ hold their own references, so their
// surfaces survive the removal. It runs every 120 frames, so an entry can outlive its limit by
// nearly that long.
void CairoRenderer::trimCaches() {
    for (auto it = variants_.begin(); it != variants_.end();) {
        const bool orphan = it->second.source->referenceCount() == 1;
        // Halved copies serve pictures on their way to a steady size; remade cheaply.
        const bool halved = it->first.halvings > 0 && it->first.width == 0;
        const bool stale = frameCount_ - it->second.lastUsed > (halved ? 120u : 600u);
        const bool outdated = it->first.version != it->second.source->getVersion();
        if (orphan || stale || outdated) {
            cairo_surface_destroy(it->second.surface);
            it = variants_.erase(it);
        } else {
            ++it;
        }
    }
    steadySizes_.trim(frameCount_);
    if (layer_.surface && frameCount_ - layer_.frame > 120) {
        cairo_surface_destroy(layer_.surface);
        // The reset clears the pointer along with the origin and stamp, so updateLayer builds a
        // new layer at the next scroll.
        layer_ = ScrollLayer{};
    }
    releaseShownSmall();
}

void CairoRenderer::releaseShownSmall() {
    // A picture shown lately only through copies a quarter of its size or less, or through an
    // opaque copy, keeps those, not its own pixels, unless the last frame drew these.
    std::map<Texture2D*, bool> small;
    // frameCount_ has already moved on, so the frame just drawn has an age of 1; copies used in
    // the last two frames are looked at.
    for (const auto& [key, variant] : variants_) {
        if (frameCount_ - variant.lastUsed > 2) continue;
        Texture2D* texture = variant.source.get();
        const long long whole = static_cast<long long>(texture->getPixelWidth()) * texture->getPixelHeight();
        // Each halving leaves a quarter of the pixels, hence two bits for each. A picture of 1000
        // by 800 halved once keeps 200,000 of 800,000, which just passes the test below.
        const long long kept = key.width > 0 ? static_cast<long long>(key.width) * key.height : whole >> (2 * key.halvings);
        auto [it, added] = small.emplace(texture, true);
        // One recent copy that is neither small nor opaque is enough to keep the picture's pixels.
        it->second = it->second && (4 * kept <= whole || key.opaque);
    }
    bool released = false;
    for (const auto& [texture, onlySmall] : small) {
        // The call stands to the left of || so that it runs for each picture, even after an
        // earlier one was released.
        if (onlySmall) released = texture->releasePixels() || released;
    }
#if defined(__GLIBC__)
    // Freed pictures lie among other blocks of the heap, which keeps their pages otherwise.
    if (released) malloc_trim(0);
#endif
}

// Draws a rectangle of `surface` with its top-left texel on device pixel (x, y), unfiltered.
void CairoRenderer::blit(cairo_surface_t* surface, double x, double y, const Rect& source, const TextureQuad& quad) {
    // The transform is the identity and the position sits in the rectangle, with the pattern
    // shifted to match: device pixel x reads texel source.origin.x. movedBy and coversFrame know
    // blits by this form.
    Command c;
    c.kind = Command::Kind::Paint;
    c.surface = surface;
    cairo_matrix_init_identity(&c.ctm);
    cairo_matrix_init_translate(&c.pattern, source.origin.x - x, source.origin.y - y);
    c.filter = CAIRO_FILTER_FAST;
    c.rect = Rect(static_cast<float>(x), static_cast<float>(y), source.size.width, source.size.height);
    const bool whole = source.origin == Vec2() && source.size.width == static_cast<float>(cairo_image_surface_get_width(surface)) &&
                       source.size.height == static_cast<float>(cairo_image_surface_get_height(surface));
    c.clipped = !whole;
    c.alpha = quad.opacity / 255.0;
    c.additive = quad.additive;
    c.version = quad.texture->getVersion();
    c.left = static_cast<float>(x) - 1;
    c.top = static_cast<float>(y) - 1;
    c.right = static_cast<float>(x) + source.size.width + 1;
    c.bottom = static_cast<float>(y) + source.size.height + 1;
    submit(std::move(c));
}

void CairoRenderer::drawTexture(const TextureQuad& q) {
    // An invisible or empty drawing is dropped here. It also keeps the divisions below away from
    // zero and the node-to-texture matrix invertible.
    if (!q.texture || q.opacity == 0 || q.size.width <= 0 || q.size.height <= 0 || q.rect.size.width <= 0 ||
        q.rect.size.height <= 0) {
        return;
    }
    const cairo_matrix_t nodeToDevice = toCairo(designToDevice().after(q.transform));

    // Node space has y up; texture pixels have y down. Map the content rectangle onto the
    // texture rectangle, mirrored where the sprite is flipped.
    const double sx = q.rect.size.width / q.size.width;
    const double sy = q.rect.size.height / q.size.height;
    cairo_matrix_t nodeToTexture;
    // For a 40 by 30 part at (10, 20) drawn at its own size, node point (0, 0) maps to texel (10,
    // 50), the lower left, and (0, 30) to (10, 20). Flipped in x, node x = 0 starts at texel 50
    // and runs backwards.
    cairo_matrix_init(&nodeToTexture, q.flippedX ? -sx : sx, 0, 0, q.flippedY ? sy : -sy,
                      q.flippedX ? q.rect.origin.x + q.rect.size.width : q.rect.origin.x,
                      q.flippedY ? q.rect.origin.y : q.rect.origin.y + q.rect.size.height);
    cairo_matrix_t textureToDevice = nodeToTexture;
    cairo_matrix_invert(&textureToDevice);
    cairo_matrix_multiply(&textureToDevice, &textureToDevice, &nodeToDevice);

    VariantKey key;
    key.texture = q.texture;
    key.version = q.texture->getVersion();
    key.tint = q.color == Color3B::WHITE ? 0xffffffu : packTint(q.color);
    key.whiteStep = whiteStepOf(q.programState);
    const auto& m = textureToDevice;
    // True for a drawing that is neither turned nor mirrored on the device, so its pixels can be
    // laid down in rows as they are.
    const bool upright = std::fabs(m.xy) < 1e-4 && std::fabs(m.yx) < 1e-4 && m.xx > 0 && m.yy > 0;
    const int tw = q.texture->getPixelWidth();
    const int th = q.texture->getPixelHeight();
    // How many device pixels one texel covers decides whether a reduced copy is drawn instead,
    // which one a copy resampled to the drawn size is made from, and so the size a picture not
    // decoded yet is decoded at.
    const double deviceScale = std::sqrt(std::fabs(nodeToDevice.xx * nodeToDevice.yy - nodeToDevice.xy * nodeToDevice.yx));
    // A node at half scale with one texel per unit gives 0.5, and so does a full-scale node that
    // squeezes 200 texels into 100 units.
    const double texelScale = deviceScale / std::sqrt(sx * sy);
    const int halvings = Texture2D::halvingsFor(texelScale, tw, th);
    const int resampledFrom = Texture2D::halvingsToResample(texelScale, tw, th);
    // An additive drawing needs no opaque copy, as it mixes with what lies beneath in any case.
    const bool opaque = !q.additive && q.texture->isOpaque(resampledFrom);

    // Upright drawings are blitted on whole pixels: at scale 1 straight from the picture,
    // otherwise from a copy resampled once to the drawn size (whole pictures drawn steadily).
    if (upright && std::fabs(m.xx - 1) < 1e-3 && std::fabs(m.yy - 1) < 1e-3) {
        key.opaque = opaque;
        // m.x0 is where texel 0 lands, so the part's own origin is added to find its corner: 12.4
        // plus 10 rounds to 22.
        blit(variantFor(q.texture, key), std::round(m.x0 + q.rect.origin.x), std::round(m.y0 + q.rect.origin.y), q.rect, q);
        return;
    }
    const bool whole = q.rect == Rect(0, 0, static_cast<float>(tw), static_cast<float>(th));
    if (upright && whole) {
        const int w = static_cast<int>(std::lround(tw * m.xx));
        const int h = static_cast<int>(std::lround(th * m.yy));
        // Sizes of 0 or above 4096 are refused before steadySizes_ is asked, so it hears only of
        // sizes that could be kept.
        if (w > 0 && h > 0 && w <= 4096 && h <= 4096 && steadySizes_.drawnAt(q.texture, w, h, frameCount_)) {
            key.width = w;
            key.height = h;
            key.halvings = resampledFrom;
            key.opaque = opaque;
            blit(variantFor(q.texture, key), std::round(m.x0), std::round(m.y0), Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), q);
            return;
        }
    }

    key.halvings = halvings;
    cairo_surface_t* surface = variantFor(q.texture, key);
    if (key.halvings > 0) {
        // The matrix was made for the full picture, so texel positions are scaled to the copy:
        // after two halvings texel 200 lies at 50. The filter depends on the scale of what is
        // really drawn, so textureToDevice is worked out again.
        cairo_matrix_t shrink;
        cairo_matrix_init_scale(&shrink, std::ldexp(1.0, -key.halvings), std::ldexp(1.0, -key.halvings));
        cairo_matrix_multiply(&nodeToTexture, &nodeToTexture, &shrink);
        textureToDevice = nodeToTexture;
        cairo_matrix_invert(&textureToDevice);
        cairo_matrix_multiply(&textureToDevice, &textureToDevice, &nodeToDevice);
    }

    Command c;
    c.kind = Command::Kind::Paint;
    c.surface = surface;
    c.ctm = nodeToDevice;
    c.pattern = nodeToTexture;
    c.filter = filterFor(textureToDevice);
    c.rect = Rect(0, 0, q.size.width, q.size.height);
    c.clipped = !whole;
    c.alpha = q.opacity / 255.0;
    c.additive = q.additive;
    c.version = q.texture->getVersion();
    setBounds(c, c.rect);
    submit(std::move(c));
}

void CairoRenderer::fillRect(const AffineTransform& transform, const Rect& rect, Color4B color) {
    if (color.a == 0) return;
    Command c;
    c.kind = Command::Kind::Fill;
    c.ctm = toCairo(designToDevice().after(transform));
    c.rect = rect;
    c.color = color;
    setBounds(c, rect);
    submit(std::move(c));
}

// Sets no bounds: record works out the clip's box itself. Each push needs a popClip.
void CairoRenderer::pushClipRect(const AffineTransform& transform, const Rect& rect) {
    Command c;
    c.kind = Command::Kind::ClipRect;
    c.ctm = toCairo(designToDevice().after(transform));
    c.rect = rect;
    submit(std::move(c));
}

void CairoRenderer::pushClipPolygon(const AffineTransform& transform, const std::vector<Vec2>& corners) {
    Command c;
    c.kind = Command::Kind::ClipPolygon;
    c.ctm = toCairo(designToDevice().after(transform));
    c.polygon = corners;
    submit(std::move(c));
}

void CairoRenderer::popClip() {
    Command c;
    c.kind = Command::Kind::PopClip;
    submit(std::move(c));
}

void CairoRenderer::beginMaskedGroup() {
    Command c;
    c.kind = Command::Kind::BeginGroup;
    submit(std::move(c));
}

// A recorded command takes its own reference to the mask, so the caller may drop its own straight
// afterwards.
void CairoRenderer::endMaskedGroup(cairo_surface_t* mask) {
    Command c;
    c.kind = Command::Kind::EndGroup;
    c.surface = mask;
    submit(std::move(c));
}

// Draws the stencil's subtree into a mask of the target's size, 255 where content shows and 0
// elsewhere. The caller gets a reference of its own and must destroy it.
cairo_surface_t* CairoRenderer::renderStencilMask(Node& stencil, const AffineTransform& parentTransform,
                                             float alphaThreshold, bool inverted) {
    const Size size = targetSize();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    std::vector<Command> drawing;
    // While this target is on top, submit puts the subtree's commands into `drawing` instead of
    // the frame. It borrows the outer surface, so sizes and transforms are the same as for a
    // direct drawing.
    targets_.push_back(Target{targets_.back().surface, nullptr, designToDevice(), &drawing});
    stencil.visit(*this, parentTransform);
    popTarget();

    // The guide's stencils stay the same for many frames; a mask costs a whole-target pass.
    std::uint64_t signature = mixSignature(mixSignature(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h)),
                                  mixSignature(bitsOf(alphaThreshold), inverted ? 1 : 0));
    signature = mixMatrix(signature, toCairo(designToDevice()));
    for (const Command& c : drawing) signature = mixSignature(signature, signatureOf(c));
    StencilMask& kept = stencils_[&stencil];
    kept.lastUsed = frameCount_;
    // An unchanged stencil returns the same surface, which also keeps the EndGroup signature equal
    // from frame to frame and so avoids damage. The commands kept with the mask hold their
    // surfaces, so the addresses in the signature remain meaningful.
    if (kept.mask && kept.signature == signature) {
        release(drawing);
        return cairo_surface_reference(kept.mask);
    }

    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(drawn);
    for (const Command& c : drawing) execute(cr, c);
    cairo_destroy(cr);
    cairo_surface_flush(drawn);

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(mask);
    const unsigned char* src = cairo_image_surface_get_data(drawn);
    const int sstride = cairo_image_surface_get_stride(drawn);
    unsigned char* dst = cairo_image_surface_get_data(mask);
    const int dstride = cairo_image_surface_get_stride(mask);
    // A threshold of 0.5 gives a limit of 127.5, so alpha 128 is inside and 127 is not. A
    // threshold of 1 or more counts any alpha above 0 as inside, as does one of 0 or less.
    const float limit = alphaThreshold >= 1.0f ? 0.0f : std::max(alphaThreshold, 0.0f) * 255.0f;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * sstride);
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstride;
        for (int x = 0; x < w; ++x) {
            const bool inside = static_cast<float>(in[x] >> 24) > limit;
            out[x] = (inside != inverted) ? 255 : 0;
        }
    }
    cairo_surface_mark_dirty(mask);
    cairo_surface_destroy(drawn);

    release(kept.commands);
    if (kept.mask) cairo_surface_destroy(kept.mask);
    kept.commands = std::move(drawing);
    kept.signature = signature;
    kept.mask = mask;
    return cairo_surface_reference(mask);
}

// Removes stencils the current frame did not use. It has to run before frameCount_ advances, and
// commands that still show such a mask keep their own reference.
void CairoRenderer::dropStaleStencils() {
    for (auto it = stencils_.begin(); it != stencils_.end();) {
        if (it->second.lastUsed == frameCount_) {
            ++it;
            continue;
        }
        release(it->second.commands);
        cairo_surface_destroy(it->second.mask);
        it = stencils_.erase(it);
    }
}

void CairoRenderer::pushTarget(Texture2D& texture, const AffineTransform& designToDevice) {
    pushTarget(texture.getSurface(), designToDevice);
}

void CairoRenderer::pushStencil(Node& stencil, const AffineTransform& parentTransform, float alphaThreshold,
                                bool inverted) {
    // The mask is made before the group opens. It goes on a stack because stencils may nest, each
    // closing with its own mask.
    stencilMasks_.push_back(renderStencilMask(stencil, parentTransform, alphaThreshold, inverted));
    beginMaskedGroup();
}

void CairoRenderer::popStencil() {
    // A pop without a push is ignored, so no group is closed that was not opened here.
    if (stencilMasks_.empty()) return;
    endMaskedGroup(stencilMasks_.back());
    cairo_surface_destroy(stencilMasks_.back());
    stencilMasks_.pop_back();
}

}  // namespace engine
