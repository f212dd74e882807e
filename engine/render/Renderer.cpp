/*
 * Draws a node tree with cairo into an image surface of the view's size. A frame pushes that
 * surface as a target, paints it black, lets the root visit its nodes, which call back into the
 * drawing methods, and pops the target again. Stencil masks push a target of their own in between.
 * Drawing composes a node's transform with the design-to-device transform of the current target.
 * Tinted, whitened and reduced copies of textures are made on first use, kept in a cache and
 * trimmed every 120 frames. Pushes and pops of targets, clips and groups have to nest.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/View.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// The tolerance of a thousandth absorbs the rounding that composed transforms leave behind.
bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-3; }

// A texture drawn pixel for pixel needs no filtering; anything else is sampled bilinearly,
// never with cairo's default filter, whose down-scaling box filter is several times slower.
cairo_filter_t filterFor(const cairo_matrix_t& textureToDevice) {
    // An unscaled texture at offset 10 is drawn unfiltered, at 10.5 bilinearly. A mirrored one has
    // a scale of -1 and is filtered too.
    const auto& m = textureToDevice;
    const bool unit = std::fabs(m.xx - 1) < 1e-4 && std::fabs(m.yy - 1) < 1e-4 && std::fabs(m.xy) < 1e-4 &&
                      std::fabs(m.yx) < 1e-4;
    return unit && isWhole(m.x0) && isWhole(m.y0) ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR;
}

// Whitening is applied in steps of 1 % so that a fade reuses a bounded number of copies.
int whiteStepOf(const ProgramState* state) {
    // A state that never set "percent" counts as unwhitened. Otherwise 0.456 gives step 46 and 1.7
    // is clamped to step 100.
    if (!state || !state->hasUniform("percent")) return 0;
    const float p = std::clamp(state->getUniformFloat("percent"), 0.0f, 1.0f);
    return static_cast<int>(std::lround(p * 100.0f));
}

std::uint32_t packTint(Color3B c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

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

template <typename Fn>
void forEachPixel(cairo_surface_t* surface, Fn fn) {
    // Direct access to the pixels needs a flush before it and mark_dirty after it, or cairo may
    // work with outdated contents.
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

void tint(cairo_surface_t* surface, Color3B color) {
    forEachPixel(surface, [color](std::uint32_t px) {
        // A factor of at most 255/255 keeps each colour within its alpha, so the pixel stays
        // premultiplied. A channel of 200 tinted by 128 gives 100, rounded down.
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
        // The 0.8 limit in whole numbers: alpha 204 gives 1020 and is left alone, 205 gives 1025
        // and is whitened.
        if (a * 5 <= 255 * 4) return px;
        // Relies on c not exceeding a, as in premultiplied pixels, because the difference is
        // unsigned. With a = 255, c = 55 and percent 0.5 the result is 155.
        auto lift = [a, percent](std::uint32_t c) {
            return static_cast<std::uint32_t>(std::lround(static_cast<float>(c) + static_cast<float>(a - c) * percent));
        };
        return (a << 24) | (lift(channel(px, 16)) << 16) | (lift(channel(px, 8)) << 8) | lift(channel(px, 0));
    });
}

// Box-filtered half-size copy: keeps small drawings of large pictures cheap and smooth.
cairo_surface_t* halve(cairo_surface_t* source) {
    cairo_surface_flush(source);
    const int w = cairo_image_surface_get_width(source);
    const int h = cairo_image_surface_get_height(source);
    // An odd last row or column is left out, so 5 texels become 2, but a side never falls below 1.
    const int hw = std::max(1, w / 2);
    const int hh = std::max(1, h / 2);
    cairo_surface_t* half = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, hw, hh);
    const unsigned char* src = cairo_image_surface_get_data(source);
    const int sstride = cairo_image_surface_get_stride(source);
    unsigned char* dst = cairo_image_surface_get_data(half);
    const int dstride = cairo_image_surface_get_stride(half);
    for (int y = 0; y < hh; ++y) {
        const auto* r0 = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(std::min(2 * y, h - 1)) * sstride);
        const auto* r1 = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(std::min(2 * y + 1, h - 1)) * sstride);
        auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstride);
        for (int x = 0; x < hw; ++x) {
            // The clamp matters for a side of one texel, where both samples are then the same
            // texel.
            const int x0 = std::min(2 * x, w - 1);
            const int x1 = std::min(2 * x + 1, w - 1);
            std::uint32_t px = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t sum = channel(r0[x0], shift) + channel(r0[x1], shift) + channel(r1[x0], shift) +
                                          channel(r1[x1], shift);
                // Adding 2 rounds to nearest. The largest sum, 1020, gives 255, so no channel
                // spills into the next.
                px |= ((sum + 2) / 4) << shift;
            }
            out[x] = px;
        }
    }
    cairo_surface_mark_dirty(half);
    return half;
}

}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
    for (auto& [key, variant] : variants_) cairo_surface_destroy(variant.surface);
    for (auto& target : targets_) cairo_destroy(target.cr);
    if (frame_) cairo_surface_destroy(frame_);
}

void Renderer::ensureFrame(int width, int height) {
    // The surface is kept while the size stays the same; a resize replaces it, which invalidates
    // pointers to the old one.
    if (frame_ && cairo_image_surface_get_width(frame_) == width && cairo_image_surface_get_height(frame_) == height) {
        return;
    }
    if (frame_) cairo_surface_destroy(frame_);
    frame_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

void Renderer::render(Node& root) {
    const View* view = Director::getInstance()->getView();
    if (!view) return;
    const Size frame = view->getFrameSize();
    // A view size that rounds to 0 still gives a frame of one pixel, so there is a surface to draw
    // on.
    ensureFrame(std::max(1, static_cast<int>(std::lround(frame.width))), std::max(1, static_cast<int>(std::lround(frame.height))));
    pushTarget(frame_, view->designToFrameTransform());
    cairo_t* cr = context();
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // The drawing methods rely on OVER being in force, so it has to be restored before the nodes
    // are visited.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    root.visit(*this, AffineTransform::identity());
    popTarget();
    if (++frameCount_ % 120 == 0) trimCaches();
}

std::uint32_t Renderer::framePixel(int x, int y) const {
    if (!frame_) return 0;
    const int w = cairo_image_surface_get_width(frame_);
    const int h = cairo_image_surface_get_height(frame_);
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const unsigned char* data = cairo_image_surface_get_data(frame_);
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(frame_))[x];
}

bool Renderer::saveFrame(const std::string& path) const {
    if (!frame_) return false;
    if (cairo_surface_write_to_png(frame_, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        log("screenshot: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

void Renderer::pushTarget(cairo_surface_t* surface, const AffineTransform& designToDevice) {
    // The target stores the bare pointer; only the cairo context takes a reference to the surface.
    targets_.push_back(Target{surface, cairo_create(surface), designToDevice});
}

void Renderer::popTarget() {
    if (targets_.empty()) return;
    cairo_destroy(targets_.back().cr);
    // The context's reference is already gone here, so the caller must hold its own until the
    // target is popped. The flush makes the pixels ready for direct reading.
    cairo_surface_flush(targets_.back().surface);
    targets_.pop_back();
}

// Needs at least one target on the stack.
Size Renderer::targetSize() const {
    cairo_surface_t* s = targets_.back().surface;
    return Size(static_cast<float>(cairo_image_surface_get_width(s)), static_cast<float>(cairo_image_surface_get_height(s)));
}

// Returns a borrowed surface, either the texture's own or one owned by the cache, so callers must
// not destroy it.
cairo_surface_t* Renderer::variantFor(Texture2D* texture, Color3B color, int whiteStep, int halvings) {
    const bool tinted = !(color == Color3B::WHITE);
    if (!tinted && whiteStep == 0 && halvings == 0) return texture->getSurface();
    // An untinted copy is keyed as 0xffffff, the same value white would pack to.
    const VariantKey key{texture, tinted ? packTint(color) : 0xffffffu, whiteStep, halvings};
    auto it = variants_.find(key);
    if (it == variants_.end()) {
        cairo_surface_t* surface = nullptr;
        if (halvings > 0) {
            // Each reduction is made from the one before, so asking for 2 halvings also caches the
            // copy with 1. Colour changes are made at full size, before any filtering blurs the
            // alpha that whitening tests.
            cairo_surface_t* base = variantFor(texture, color, whiteStep, halvings - 1);
            surface = halve(base);
        } else {
            surface = copyOf(texture->getSurface());
            // Tinting comes first, so that whitening moves the tinted colour toward white instead
            // of having its white tinted.
            if (tinted) tint(surface, color);
            if (whiteStep > 0) whiten(surface, static_cast<float>(whiteStep) / 100.0f);
        }
        // The reference held by the variant keeps the texture alive, so its address in the key
        // cannot pass to another texture.
        it = variants_.emplace(key, Variant{RefPtr<Texture2D>(texture), surface, frameCount_}).first;
    }
    it->second.lastUsed = frameCount_;
    return it->second.surface;
}

void Renderer::trimCaches() {
    for (auto it = variants_.begin(); it != variants_.end();) {
        // A count of 1 means that only this variant still holds the texture.
        const bool orphan = it->second.source->referenceCount() == 1;
        const bool stale = frameCount_ - it->second.lastUsed > 600;
        if (orphan || stale) {
            cairo_surface_destroy(it->second.surface);
            it = variants_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::drawTexture(const TextureQuad& q) {
    // Besides skipping invisible quads, this keeps the sizes positive for the divisions and the
    // matrix inversion below.
    if (!q.texture || q.opacity == 0 || q.size.width <= 0 || q.size.height <= 0 || q.rect.size.width <= 0 ||
        q.rect.size.height <= 0) {
        return;
    }
    cairo_t* cr = context();
    const cairo_matrix_t nodeToDevice = toCairo(designToDevice().after(q.transform));

    // Node space has y up; texture pixels have y down. Map the content rectangle onto the
    // texture rectangle, mirrored where the sprite is flipped.
    const double sx = q.rect.size.width / q.size.width;
    const double sy = q.rect.size.height / q.size.height;
    cairo_matrix_t nodeToTexture;
    // For an unflipped quad whose rectangle starts at 0, is 100 texels high and is drawn 50 units
    // high, node y 0 maps to texel row 100 and y 50 to row 0.
    cairo_matrix_init(&nodeToTexture, q.flippedX ? -sx : sx, 0, 0, q.flippedY ? sy : -sy,
                      q.flippedX ? q.rect.origin.x + q.rect.size.width : q.rect.origin.x,
                      q.flippedY ? q.rect.origin.y : q.rect.origin.y + q.rect.size.height);

    // How many device pixels one texel covers decides whether a reduced copy is drawn instead.
    const double deviceScale = std::sqrt(std::fabs(nodeToDevice.xx * nodeToDevice.yy - nodeToDevice.xy * nodeToDevice.yx));
    // The determinant's root is the mean device scale of a node unit, so rotation does not affect
    // it; dividing by the mean texels per unit gives device pixels per texel.
    double texelScale = deviceScale / std::sqrt(sx * sy);
    int halvings = 0;
    int w = q.texture->getPixelWidth();
    int h = q.texture->getPixelHeight();
    // A scale of 0.2 goes to 0.4 and then 0.8, which gives two halvings. As both sides must be at
    // least 32 before each step, no reduced side falls below 16.
    while (texelScale < 0.5 && halvings < 6 && w >= 32 && h >= 32) {
        ++halvings;
        texelScale *= 2;
        w /= 2;
        h /= 2;
    }
    cairo_surface_t* surface = variantFor(q.texture, q.color, whiteStepOf(q.programState), halvings);
    if (halvings > 0) {
        cairo_matrix_t shrink;
        cairo_matrix_init_scale(&shrink, std::ldexp(1.0, -halvings), std::ldexp(1.0, -halvings));
        // The mapping was worked out in full-size texels, so it is scaled down to the reduced
        // copy: after two halvings, texel 100 becomes 25.
        cairo_matrix_multiply(&nodeToTexture, &nodeToTexture, &shrink);
    }

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_matrix(pattern, &nodeToTexture);
    // A pattern matrix leads from node space to the texture, so its inverse followed by
    // nodeToDevice gives the mapping the filter choice needs.
    cairo_matrix_t textureToDevice = nodeToTexture;
    cairo_matrix_invert(&textureToDevice);
    cairo_matrix_multiply(&textureToDevice, &textureToDevice, &nodeToDevice);
    cairo_pattern_set_filter(pattern, filterFor(textureToDevice));

    cairo_save(cr);
    // The matrix has to be set before the source, because cairo ties a pattern to the user space
    // in force when it becomes the source.
    cairo_set_matrix(cr, &nodeToDevice);
    cairo_rectangle(cr, 0, 0, q.size.width, q.size.height);
    cairo_set_source(cr, pattern);
    if (q.additive) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    if (q.opacity == 255) {
        cairo_fill(cr);
    } else {
        // A plain fill takes no extra alpha, so the rectangle becomes a clip and the whole clip is
        // painted. The restore below removes the clip and the additive operator.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, q.opacity / 255.0);
    }
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}

void Renderer::fillRect(const AffineTransform& transform, const Rect& rect, Color4B color) {
    if (color.a == 0) return;
    cairo_t* cr = context();
    const cairo_matrix_t m = toCairo(designToDevice().after(transform));
    cairo_save(cr);
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Leaves a cairo_save open that popClip closes, so the two must be paired on the same target, with
// other saves in between already restored.
void Renderer::pushClipRect(const AffineTransform& transform, const Rect& rect) {
    cairo_t* cr = context();
    cairo_save(cr);
    const cairo_matrix_t m = toCairo(designToDevice().after(transform));
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    // The corners were converted to device space when the rectangle was added, so resetting the
    // matrix does not move the clip.
    cairo_identity_matrix(cr);
    cairo_clip(cr);
}

void Renderer::popClip() { cairo_restore(context()); }

// Redirects drawing on the current context to a temporary group until endMaskedGroup takes it off.
void Renderer::beginMaskedGroup() { cairo_push_group(context()); }

void Renderer::endMaskedGroup(cairo_surface_t* mask) {
    cairo_t* cr = context();
    cairo_pop_group_to_source(cr);
    cairo_save(cr);
    // The mask is laid out in device pixels, so it is placed without any node transform. The group
    // keeps its place, since it became the source beforehand.
    cairo_identity_matrix(cr);
    // Without a mask the group is still popped, but nothing of it is painted. The mask stays the
    // caller's to destroy.
    if (mask) {
        cairo_mask_surface(cr, mask, 0, 0);
    }
    cairo_restore(cr);
}

// Draws the stencil into a scratch surface and turns its alpha into a mask of 0 or 255 per pixel.
// The caller owns the surface returned.
cairo_surface_t* Renderer::renderStencilMask(Node& stencil, const AffineTransform& parentTransform,
                                             float alphaThreshold, bool inverted) {
    const Size size = targetSize();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // With the current target's size and transform, mask pixels line up with the device pixels
    // they will cover.
    pushTarget(drawn, designToDevice());
    stencil.visit(*this, parentTransform);
    popTarget();

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(mask);
    const unsigned char* src = cairo_image_surface_get_data(drawn);
    const int sstride = cairo_image_surface_get_stride(drawn);
    unsigned char* dst = cairo_image_surface_get_data(mask);
    const int dstride = cairo_image_surface_get_stride(mask);
    // A threshold of 0.5 gives 127.5, so alpha 128 is inside and 127 is not. From 1 up the limit
    // is 0, and any pixel that is not fully transparent counts as inside.
    const float limit = alphaThreshold >= 1.0f ? 0.0f : std::max(alphaThreshold, 0.0f) * 255.0f;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * sstride);
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstride;
        for (int x = 0; x < w; ++x) {
            const bool inside = static_cast<float>(in[x] >> 24) > limit;
            // Inverting swaps the two results, so pixels the stencil left untouched become 255.
            out[x] = (inside != inverted) ? 255 : 0;
        }
    }
    cairo_surface_mark_dirty(mask);
    cairo_surface_destroy(drawn);
    return mask;
}

}  // namespace engine
