/*
 * Draws a scene through OpenGL ES 2 by recording quads and clips into one list per target and
 * playing the list when the target is finished. A frame is pushed as a target, the root node calls
 * back into the drawing and clip methods, and the finished list is compared with the last frame's,
 * so that an unchanged frame costs no drawing. Render textures are further targets on the same
 * stack, played when popped or when their pixels are read. Upright clips become scissor boxes;
 * polygons and stencil nodes take one stencil bit per nesting level, and stencilLimit_ tells the
 * drawing methods whether they write such a bit or colour. Pixels read back from the frame are
 * kept until a frame is drawn again.
 */
#include "engine/render/GlRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/View.h"
#if !defined(__EMSCRIPTEN__)
#include "engine/render/EglContext.h"
#endif
#include "engine/render/GlFramebuffer.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlTextureCache.h"
#include "engine/render/ProgramState.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// What every fragment stage here begins with.
const char* const kFragmentHeader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
)";

// Pictures are premultiplied: the tint scales the colour, the opacity all four channels.
const char* const kPlainSource = R"(
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * vec4(v_color.rgb, 1.0) * v_color.a;
}
)";

// Fade to white: texels whose alpha exceeds 0.8 (204 of 255) move toward white by "percent",
// after the tint and before the opacity; in premultiplied colour, white is the texel's alpha.
// Each texel is whitened before the four nearest are blended, as the CPU renderer whitens its
// copy of the picture before filtering it.
const char* const kWhiteSource = R"(
uniform float percent;
uniform vec2 u_textureSize;
vec4 whitened(vec2 texel) {
    vec4 t = texture2D(u_texture, texel / u_textureSize);
    vec3 colour = t.rgb * v_color.rgb;
    if (t.a * 255.0 > 204.5) colour += (t.a - colour) * percent;
    return vec4(colour, t.a);
}
void main() {
    vec2 p = v_texCoord * u_textureSize - 0.5;
    vec2 f = fract(p);
    vec2 base = floor(p) + 0.5;
    vec4 top = mix(whitened(base), whitened(base + vec2(1.0, 0.0)), f.x);
    vec4 bottom = mix(whitened(base + vec2(0.0, 1.0)), whitened(base + vec2(1.0, 1.0)), f.x);
    gl_FragColor = mix(top, bottom, f.y) * v_color.a;
}
)";

// A stencil counts where its alpha, in whole steps of 255 as the CPU renderer sees it,
// exceeds the limit.
const char* const kStencilSource = R"(
uniform float u_alphaLimit;
void main() {
    float alpha = texture2D(u_texture, v_texCoord).a * v_color.a;
    if (floor(alpha * 255.0 + 0.5) <= u_alphaLimit) discard;
    gl_FragColor = vec4(1.0);
}
)";

// Opaque, so it equals its own premultiplied form, which is what a list's clear takes.
constexpr Color4B kBlack{0, 0, 0, 255};

// An affine map in double, as the reference renderer computes its placements.
struct Map {
    // The identity by default. A point maps to x' = a·x + c·y + tx and y' = b·x + d·y + ty.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Map of(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
    [[nodiscard]] std::pair<double, double> apply(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
    // This map applied after `first`.
    [[nodiscard]] Map after(const Map& f) const {
        // The shift of `f` passes through this map's scale: doubling after a move by (3, 4) gives
        // tx 6 and ty 8, whereas the other order would leave 3 and 4.
        return {a * f.a + c * f.b, b * f.a + d * f.b, a * f.c + c * f.d, b * f.c + d * f.d, a * f.tx + c * f.ty + tx,
                b * f.tx + d * f.ty + ty};
    }
    // Needs a determinant other than 0. drawTexture meets this by refusing empty sizes and
    // rectangles before it inverts its node-to-texture map.
    [[nodiscard]] Map inverse() const {
        const double det = a * d - b * c;
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

// Placements are narrowed from double to float here, after the arithmetic is done, so rounding
// errors do not build up through the chained maps.
GlVertex corner(double x, double y, double u, double v, Color3B tint, std::uint8_t opacity) {
    return GlVertex{static_cast<float>(x), static_cast<float>(y), static_cast<float>(u), static_cast<float>(v),
                    tint.r, tint.g, tint.b, opacity};
}

// Corners 0 and 3 opposite, as the list's two triangles want them.
std::array<GlVertex, 4> box(double x0, double y0, double x1, double y1, double u0, double v0, double u1, double v1,
                            Color3B tint, std::uint8_t opacity) {
    // Top left, top right, bottom left, bottom right when x0 < x1 and y0 < y1. emit reads the
    // extent of a box from corners 0 and 3 alone, so this order matters there too.
    return {corner(x0, y0, u0, v0, tint, opacity), corner(x1, y0, u1, v0, tint, opacity),
            corner(x0, y1, u0, v1, tint, opacity), corner(x1, y1, u1, v1, tint, opacity)};
}

// Mirrored maps pass, since the signs of a and d are not looked at. A quarter turn does not,
// although its edges are upright too: its b and c are 1 or -1.
bool axisAligned(const AffineTransform& t) { return std::fabs(t.b) < 1e-4f && std::fabs(t.c) < 1e-4f; }

}  // namespace

// Makes no GL calls: the programs and buffers come from setUp, which create runs once the context
// is current.
GlRenderer::GlRenderer(std::unique_ptr<GlContext> context) : context_(std::move(context)) {}

std::unique_ptr<GlRenderer> GlRenderer::create(std::unique_ptr<GlContext> context, std::string& why) {
    if (!context) {
        why = "no GL context";
        return nullptr;
    }
    // GL calls act on the calling thread's current context, so this must come before setUp
    // compiles anything.
    context->makeCurrent();
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(std::move(context)));
    // On failure the half-built renderer is destroyed here, along with the context it took over;
    // its destructor skips the GL names that are still 0.
    if (!renderer->setUp(why)) return nullptr;
    return renderer;
}

// Judged from the driver's own name for its renderer. A name that cannot be had counts as
// hardware.
bool GlRenderer::isSoftware() const {
    context_->makeCurrent();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    const std::string renderer(name);
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
        if (renderer.find(software) != std::string::npos) return true;
    }
    return false;
}

// The surfaceless context has no window box, so frames go into a texture of the renderer's, which
// framePixel and saveFrame read back.
std::unique_ptr<GlRenderer> GlRenderer::createHeadless(std::string& why) {
#if defined(__EMSCRIPTEN__)
    why = "a page draws into its canvas only";
    return nullptr;
#else
    std::unique_ptr<EglContext> context = EglContext::create(why);
    if (!context) return nullptr;
    return create(std::move(context), why);
#endif
}

bool GlRenderer::setUp(std::string& why) {
    const auto program = [&why](const char* body) {
        // The joined source is a temporary that lives until the constructor returns, by which time
        // GlProgram has compiled it.
        return std::make_unique<GlProgram>(GlProgram::kVertexSource, (std::string(kFragmentHeader) + body).c_str(), why);
    };
    plain_ = program(kPlainSource);
    white_ = program(kWhiteSource);
    stencil_ = program(kStencilSource);
    if (!plain_->valid() || !white_->valid() || !stencil_->valid()) return false;
    // Comes after the validity check because the cache is created with the plain program.
    textures_ = GlTextureCache::create(*plain_, why);
    if (!textures_) return false;
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    std::vector<GLushort> indices;
    indices.reserve(static_cast<std::size_t>(GlDrawList::kMaxQuads) * 6);
    // Quad q owns vertices 4q to 4q + 3. The last quad, 16383, starts at 65532 and ends at 65535,
    // the largest index a GLushort holds, so kMaxQuads cannot grow without wider indices.
    for (int q = 0; q < GlDrawList::kMaxQuads; ++q) {
        const auto first = static_cast<GLushort>(q * 4);
        for (int i : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<GLushort>(first + i));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    // glBufferData reports trouble such as lack of memory through the error flag alone, so the
    // flag is asked once at the end.
    if (glGetError() != GL_NO_ERROR) {
        why = "GL failed while setting up";
        return false;
    }
    return true;
}

// The context must be current while GL names are deleted; as a member, context_ itself outlives
// this body. Framebuffers go before the textures they draw into, and the texture cache before the
// plain program it was created with.
GlRenderer::~GlRenderer() {
    context_->makeCurrent();
    targets_.clear();
    frameBuffer_.reset();
    if (frameTexture_) glDeleteTextures(1, &frameTexture_);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    textures_.reset();
    plain_.reset();
    white_.reset();
    stencil_.reset();
}

GlPrograms GlRenderer::programs() const { return GlPrograms{*plain_, *white_, *stencil_}; }

// A window is drawn into its own box, whose size may differ from the frame's: the viewport then
// stretches the device pixels over it. Without a window the frame gets a texture and framebuffer,
// kept until the frame size changes.
GlPlayTarget GlRenderer::frameTarget(int width, int height) {
    if (const std::optional<GlContext::WindowBox> box = context_->windowBox()) {
        return GlPlayTarget{0, box->x, box->y, box->width, box->height, width, height, true};
    }
    if (!frameBuffer_ || frameBuffer_->width() != width || frameBuffer_->height() != height) {
        // The framebuffer is let go first, as it still has the old texture attached.
        frameBuffer_.reset();
        if (frameTexture_) glDeleteTextures(1, &frameTexture_);
        glGenTextures(1, &frameTexture_);
        glBindTexture(GL_TEXTURE_2D, frameTexture_);
        // GL's default minifying filter expects mipmaps, which this texture does not have.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The new texture's contents are undefined. render notices the changed size and draws the
        // whole frame, so none of them are kept.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        frameBuffer_ = std::make_unique<GlFramebuffer>(frameTexture_, width, height);
        if (!frameBuffer_->complete()) warn("GlRenderer: cannot draw into a frame of %d x %d", width, height);
    }
    return GlPlayTarget{frameBuffer_->name(), 0, 0, width, height, width, height, false};
}

// Without a view this returns before touching any state, and the previous frame stays readable.
void GlRenderer::render(Node& root) {
    const View* view = Director::getInstance()->getView();
    if (!view) return;
    context_->makeCurrent();
    const Size frame = view->getFrameSize();
    // Rounded to whole pixels and never below 1, as a minimised or tiny frame of 0.4 pixels would
    // otherwise ask for an empty texture.
    const int width = std::max(1, static_cast<int>(std::lround(frame.width)));
    const int height = std::max(1, static_cast<int>(std::lround(frame.height)));
    Target target;
    target.play = frameTarget(width, height);
    target.toDevice = view->designToFrameTransform();
    // Recorded first, so that it lies under the scene; a later opaque cover of the whole frame may
    // drop it again.
    target.list.clear(kBlack);
    targets_.push_back(std::move(target));
    root.visit(*this, AffineTransform::identity());
    // Taken after the visit, since nodes may push targets of their own meanwhile and the vector
    // may then move its elements.
    Target& drawn = targets_.back();
    const GlPlayTarget& last = lastFrame_;
    // Old pixels can be built upon only if they lie in the same framebuffer, at the same place and
    // scale. A moved or resized window box, a new frame size, invalidation or the very first frame
    // makes the whole frame count as changed.
    const bool kept = !invalidated_ && frameCount_ > 0 && last.framebuffer == drawn.play.framebuffer &&
                      last.deviceWidth == width && last.deviceHeight == height && last.x == drawn.play.x &&
                      last.y == drawn.play.y && last.width == drawn.play.width && last.height == drawn.play.height;
    DamageRegion changed(width, height);
    if (kept) {
        changed = drawn.list.changedSince(lastDrawing_, width, height);
    } else {
        changed.addFrame();
    }
    // A window's framebuffer need not keep its pixels once shown, so a partial redraw there could
    // mix in stale ones. Any change, however small, redraws the whole window; no change still
    // draws nothing.
    if (drawn.play.window && !changed.empty()) changed.addFrame();
    drewLastFrame_ = !changed.empty();
    invalidated_ = false;
    if (drewLastFrame_) {
        // To play, an empty list of rectangles means no limit, which is how a full redraw is asked
        // for. An empty damage region must therefore not reach this call, or it would redraw
        // everything.
        drawn.list.play(programs(), drawn.play, vertexBuffer_, indexBuffer_,
                        changed.coversFrame() ? std::vector<PixelRect>{} : changed.rects());
        // Under way now, while the next frame is updated, rather than when someone waits.
        glFlush();
    }
    lastFrame_ = drawn.play;
    // Kept for the next frame's comparison, after playing, as the move leaves the target without
    // its list.
    lastDrawing_ = std::move(drawn.list);
    targets_.pop_back();
    // When nothing was drawn, pixels read back earlier still match the frame and are not fetched
    // again.
    if (drewLastFrame_) frameRead_ = false;
    ++frameCount_;
    // Both caches measure age in frames, so they are trimmed with the count just advanced.
    textures_->trim(frameCount_);
    steadySizes_.trim(frameCount_);
}

// A width of 0 marks a texture without a framebuffer: its drawing is thrown away. The list is
// dropped in either case, so that a target played early, for reading, does not draw the same quads
// again when popped.
void GlRenderer::play(Target& target) {
    if (target.play.width > 0) target.list.play(programs(), target.play, vertexBuffer_, indexBuffer_);
    target.list.drop();
}

// Null when the texture is not being drawn into; the outermost target when it is pushed twice. The
// pointer holds only until targets_ grows or shrinks.
GlRenderer::Target* GlRenderer::targetOf(const Texture2D& texture) {
    for (Target& t : targets_) {
        if (t.texture == &texture) return &t;
    }
    return nullptr;
}

// Blocks until GL has carried out what was issued, unlike the flush at the end of render, which
// merely starts it.
void GlRenderer::finish() {
    context_->makeCurrent();
    glFinish();
}

// Taken from the device size, not the viewport: a texture that cannot be drawn into has a viewport
// 0 wide yet still reports its real size. Needs a target on the stack.
Size GlRenderer::targetSize() const {
    const GlPlayTarget& t = targets_.back().play;
    return Size(static_cast<float>(t.deviceWidth), static_cast<float>(t.deviceHeight));
}

// Starts a fresh list with no clips. No drawing reaches the texture until popTarget or
// readTargetPixels plays the list.
void GlRenderer::pushTarget(Texture2D& texture, const AffineTransform& designToDevice) {
    context_->makeCurrent();
    // Headless runs draw no frames between hit tests, whose textures would pile up.
    textures_->trimWhenGrown();
    Target target;
    target.texture = &texture;
    target.toDevice = designToDevice;
    const int w = texture.getPixelWidth();
    const int h = texture.getPixelHeight();
    // A texture that cannot be drawn into keeps its size for the nodes' sake and draws nothing.
    const GlFramebuffer* framebuffer = textures_->target(texture);
    // Inside the texture's border.
    target.play = GlPlayTarget{framebuffer ? framebuffer->name() : 0u, 1, 1, framebuffer ? w : 0, h, w, h, false};
    targets_.push_back(std::move(target));
}

// The list is played before the target goes, since it exists nowhere else. Nested targets are thus
// finished before the outer list that shows them is played.
void GlRenderer::popTarget() {
    if (targets_.empty()) return;
    context_->makeCurrent();
    play(targets_.back());
    targets_.pop_back();
}

void GlRenderer::clearTarget(Texture2D& texture, Color4B color) {
    if (!textures_->isTarget(texture)) return;
    const float a = color.a / 255.0f;
    // At alpha 128, a channel of 200 becomes 200 × 128 / 255 = 100.4, stored as 100.
    const auto premultiplied = [a](std::uint8_t c) { return static_cast<std::uint8_t>(std::lround(c * a)); };
    const Color4B fill{premultiplied(color.r), premultiplied(color.g), premultiplied(color.b), color.a};
    // While the texture is being drawn into, the clear has to take its place in the recorded
    // order. Done at once, it would run before quads recorded earlier, which would then appear on
    // top of it.
    if (Target* drawing = targetOf(texture)) {
        drawing->list.clear(fill);
        return;
    }
    context_->makeCurrent();
    const GlFramebuffer* framebuffer = textures_->target(texture);
    if (!framebuffer) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name());
    glEnable(GL_SCISSOR_TEST);
    // glClear ignores the viewport but obeys the scissor, so this keeps the one-texel border
    // around the picture untouched.
    glScissor(1, 1, texture.getPixelWidth(), texture.getPixelHeight());
    // glClear also obeys the write masks, so both are opened here rather than left as the last
    // drawing set them.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glClearColor(fill.r / 255.0f, fill.g / 255.0f, fill.b / 255.0f, fill.a / 255.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool GlRenderer::readTargetPixels(Texture2D& texture, std::vector<std::uint32_t>& pixels) {
    if (!textures_->isTarget(texture)) return false;
    context_->makeCurrent();
    // Whatever is still recorded must reach the texture first, or the read would miss it.
    if (Target* drawing = targetOf(texture)) play(*drawing);
    const GlFramebuffer* framebuffer = textures_->target(texture);
    if (!framebuffer) return false;
    const int w = texture.getPixelWidth();
    const int h = texture.getPixelHeight();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name());
    // Rows of four-byte pixels are multiples of 4 long, so this alignment adds no padding and the
    // buffer can be indexed as one run.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(1, 1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The bytes as they lie, red first: the order the pixel hit test reads, on any endianness.
    pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        // Bytes 10, 20, 30, 40 (hex, red to alpha) give 0x40302010. readFrame packs the same bytes
        // as 0x40102030, so the two results must not be mixed.
        pixels[i] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    }
    return true;
}

// Fetches the last frame at most once and keeps it in framePixels_, top row first. The size is
// that of the viewport, so for a window it is the box's size rather than the design or frame size.
void GlRenderer::readFrame() const {
    if (frameRead_) return;
    context_->makeCurrent();
    const GlPlayTarget& t = lastFrame_;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(t.x, t.y, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    framePixels_.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
    for (int y = 0; y < t.height; ++y) {
        // A window's rows come bottom first.
        const int from = t.window ? t.height - 1 - y : y;
        // In a window 600 pixels high, output row 0 is taken from row 599.
        const std::uint8_t* p = &rgba[static_cast<std::size_t>(from) * static_cast<std::size_t>(t.width) * 4];
        std::uint32_t* out = &framePixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width)];
        for (int x = 0; x < t.width; ++x, p += 4) {
            // Alpha in the top byte, then red, green and blue: cairo's ARGB32 word, which lets
            // saveFrame copy rows unchanged.
            out[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
    }
    readWidth_ = t.width;
    readHeight_ = t.height;
    frameRead_ = true;
}

// Gives 0, transparent black, before the first frame and for points outside it.
std::uint32_t GlRenderer::framePixel(int x, int y) const {
    if (!hasFrame()) return 0;
    // Must come before the bounds test, as it sets the width and height tested.
    readFrame();
    if (x < 0 || y < 0 || x >= readWidth_ || y >= readHeight_) return 0;
    return framePixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(readWidth_) + static_cast<std::size_t>(x)];
}

bool GlRenderer::saveFrame(const std::string& path) const {
    if (!hasFrame()) return false;
    readFrame();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, readWidth_, readHeight_);
    // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < readHeight_; ++y) {
        // Row by row, because cairo chooses the stride and it may be longer than the pixels of a
        // row.
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, &framePixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(readWidth_)],
                    static_cast<std::size_t>(readWidth_) * 4);
    }
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) warn("screenshot: cannot write %s", path.c_str());
    return written;
}

// Adds a quad to the current target. With `opaqueBox` the caller vouches that the quad is an
// upright box, corners 0 and 3 opposite, that replaces each pixel it covers; if it hides the whole
// target, what was recorded before is forgotten.
void GlRenderer::emit(const GlDrawState& state, const std::array<GlVertex, 4>& corners, bool opaqueBox) {
    Target& target = targets_.back();
    // Under a clip the box might not reach every pixel, and while a stencil is drawn it paints no
    // colour. With no clips open, the recorded limits have been lifted again, so dropping them
    // loses nothing.
    if (opaqueBox && target.clips.empty() && stencilLimit_ < 0) {
        // A mirrored map can put corner 3 left of or above corner 0, hence the minimum and
        // maximum.
        const float x0 = std::min(corners[0].x, corners[3].x);
        const float x1 = std::max(corners[0].x, corners[3].x);
        const float y0 = std::min(corners[0].y, corners[3].y);
        const float y1 = std::max(corners[0].y, corners[3].y);
        const auto w = static_cast<float>(target.play.deviceWidth);
        const auto h = static_cast<float>(target.play.deviceHeight);
        // Not even the clear is needed: the cover paints every pixel, and each stencil level
        // empties its own bit before it is drawn.
        if (x0 <= 0 && y0 <= 0 && x1 >= w && y1 >= h) target.list.drop();
    }
    target.list.quad(state, corners);
}

// Tries three ways in turn: texels straight onto pixels at scale 1, a copy already resampled to
// the size drawn, and last a filtered quad from a suitably reduced level. The first two need an
// upright, unmirrored placement.
void GlRenderer::drawTexture(const TextureQuad& q) {
    if (!q.texture || q.opacity == 0 || q.size.width <= 0 || q.size.height <= 0 || q.rect.size.width <= 0 ||
        q.rect.size.height <= 0) {
        return;
    }
    const Map nodeToDevice = Map::of(designToDevice().after(q.transform));
    // Node space has y up; texture pixels have y down. Map the content rectangle onto the
    // texture rectangle, mirrored where the sprite is flipped.
    const Rect& r = q.rect;
    // Texture pixels per node unit: a 64-pixel rectangle shown 32 units wide gives 2.
    const double sx = r.size.width / q.size.width;
    const double sy = r.size.height / q.size.height;
    // For a rectangle at row 10, 20 high and shown 20 high, node y 0 maps to row 30 and y 20 to
    // row 10. Flipped, y 0 maps to row 10 and y 20 to row 30.
    const Map nodeToTexture{q.flippedX ? -sx : sx, 0, 0, q.flippedY ? sy : -sy,
                            q.flippedX ? r.origin.x + r.size.width : r.origin.x,
                            q.flippedY ? r.origin.y : r.origin.y + r.size.height};
    const Map textureToDevice = nodeToDevice.after(nodeToTexture.inverse());
    const int tw = q.texture->getPixelWidth();
    const int th = q.texture->getPixelHeight();

    GlDrawState state;
    const bool whitened = q.programState && q.programState->hasUniform("percent");
    const float percent = whitened ? std::clamp(q.programState->getUniformFloat("percent"), 0.0f, 1.0f) : 0.0f;
    // A stencil being drawn takes precedence over whitening. Nothing is lost, as whitening leaves
    // alpha alone and a stencil looks at nothing else.
    if (stencilLimit_ >= 0) {
        state.program = GlDrawState::Program::Stencil;
        state.value = stencilLimit_;
    } else if (percent > 0) {
        state.program = GlDrawState::Program::White;
        state.value = percent;
    }
    state.version = q.texture->getVersion();
    // The tint cannot make a pixel see-through, so the texture's own alpha and the opacity decide.
    // Opaque quads need no blending and may serve as a cover in emit.
    const bool opaque = !q.additive && q.opacity == 255 && textures_->isOpaque(*q.texture);
    state.blend = q.additive ? GlDrawState::Blend::Add : opaque ? GlDrawState::Blend::None : GlDrawState::Blend::Over;
    // Texture coordinates of a level (with its border) for pixels of the picture.
    const auto use = [&state](const GlTextureCache::Level& level) {
        // Besides returning the coordinate map, this puts the level into `state`, so it has to run
        // before emit.
        state.texture = level.texture;
        if (state.program == GlDrawState::Program::White) {
            state.textureWidth = static_cast<float>(level.width + 2);
            state.textureHeight = static_cast<float>(level.height + 2);
        }
        // The added 1 and 2 step over the border. For a 100-pixel picture halved once to 50, x 0
        // gives 1/52 and x 100 gives 51/52.
        const double shrink = std::ldexp(1.0, -level.halvings);
        const double w = level.width + 2;
        const double h = level.height + 2;
        return [shrink, w, h](double x, double y) { return std::pair{(x * shrink + 1) / w, (y * shrink + 1) / h}; };
    };

    const Map& m = textureToDevice;
    // A flipped sprite makes m.a or m.d negative and takes the general way below.
    const bool upright = std::fabs(m.c) < 1e-4 && std::fabs(m.b) < 1e-4 && m.a > 0 && m.d > 0;
    // Upright drawings go on whole pixels: at scale 1 as they are, otherwise (whole pictures
    // drawn steadily) from a copy resampled to the size drawn.
    if (upright && std::fabs(m.a - 1) < 1e-3 && std::fabs(m.d - 1) < 1e-3) {
        const GlTextureCache::Level level = textures_->level(*q.texture, 0);
        if (!level.texture) return;
        const auto uv = use(level);
        state.nearest = true;
        // Rounding the corner, say 10.4 to 10, puts texel centres on pixel centres, which is what
        // permits drawing without filtering.
        const double x = std::round(m.tx + r.origin.x);
        const double y = std::round(m.ty + r.origin.y);
        const auto [u0, v0] = uv(r.origin.x, r.origin.y);
        const auto [u1, v1] = uv(r.getMaxX(), r.getMaxY());
        emit(state, box(x, y, x + r.size.width, y + r.size.height, u0, v0, u1, v1, q.color, q.opacity), opaque);
        return;
    }
    const bool whole = r == Rect(0, 0, static_cast<float>(tw), static_cast<float>(th));
    if (upright && whole) {
        // A picture 100 pixels wide at scale 0.75 asks for a copy 75 wide. The copy's size is
        // whole, so it too can be drawn texel for pixel.
        const int w = static_cast<int>(std::lround(tw * m.a));
        const int h = static_cast<int>(std::lround(th * m.d));
        if (w > 0 && h > 0 && w <= 4096 && h <= 4096 && steadySizes_.drawnAt(q.texture, w, h, frameCount_)) {
            // Whitened, the copy is made of whitened texels, in hundredths as the CPU's are.
            const bool white = state.program == GlDrawState::Program::White;
            GlTextureCache::Whitening whitening;
            // Rounding to hundredths, 0.336 to 34 for example, lets nearly equal fades ask for the
            // same copy. A tint matters to the copy only here; otherwise it is applied while
            // drawing.
            if (white) whitening = {q.color, static_cast<int>(std::lround(percent * 100))};
            // Without a copy the drawing falls through to the filtered way.
            if (const GLuint copy = textures_->resized(*q.texture, w, h, whitening)) {
                const Color3B tint = white ? Color3B::WHITE : q.color;
                if (white) {
                    // The copy already holds the tint and the fade, so the plain program with a
                    // white tint draws it; keeping either would apply it twice.
                    state.program = GlDrawState::Program::Plain;
                    state.value = 0;
                }
                state.texture = copy;
                state.nearest = true;
                const double x = std::round(m.tx);
                const double y = std::round(m.ty);
                // Coordinates run from 0 to 1 with no border allowance, unlike those of a level.
                emit(state, box(x, y, x + w, y + h, 0, 0, 1, 1, tint, q.opacity), opaque);
                return;
            }
        }
    }

    // A reduced copy when a texel covers under half a device pixel.
    const double deviceScale = std::sqrt(std::fabs(nodeToDevice.a * nodeToDevice.d - nodeToDevice.b * nodeToDevice.c));
    // Device pixels per texel, as a geometric mean when the two directions differ.
    double texelScale = deviceScale / std::sqrt(sx * sy);
    int halvings = 0;
    // At 0.2 device pixels per texel a 256 × 256 picture is halved twice: 0.2, 0.4, 0.8. A side
    // under 32 is not halved further, so no side shrinks below 16.
    for (int w = tw, h = th; texelScale < 0.5 && halvings < 6 && w >= 32 && h >= 32; w /= 2, h /= 2) {
        ++halvings;
        texelScale *= 2;
    }
    const GlTextureCache::Level level = textures_->level(*q.texture, halvings);
    if (!level.texture) return;
    const auto uv = use(level);
    // A whole picture is drawn a texel of its level further each way, over its transparent
    // border, so that its edges fade out as the CPU renderer filters them; a part of a picture
    // is cut at its rectangle.
    const double e = whole ? std::ldexp(1.0, level.halvings) : 0;
    // The added edge is transparent and must blend, even for an opaque picture; written unblended
    // it would leave a dark rim.
    if (whole && state.blend == GlDrawState::Blend::None) state.blend = GlDrawState::Blend::Over;
    const double texels[4][2] = {{r.getMinX() - e, r.getMinY() - e}, {r.getMaxX() + e, r.getMinY() - e},
                                 {r.getMinX() - e, r.getMaxY() + e}, {r.getMaxX() + e, r.getMaxY() + e}};
    std::array<GlVertex, 4> corners;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = m.apply(texels[i][0], texels[i][1]);
        const auto [u, v] = uv(texels[i][0], texels[i][1]);
        corners[i] = corner(x, y, u, v, q.color, q.opacity);
    }
    // Not offered as a cover, since the quad may be turned or have faded edges.
    emit(state, corners, false);
}

void GlRenderer::fillRect(const AffineTransform& transform, const Rect& rect, Color4B color) {
    if (color.a == 0) return;
    const AffineTransform toDevice = designToDevice().after(transform);
    GlDrawState state;
    // A white texel times the tint is the colour itself, so fills share the textures' programs;
    // the coordinates stay at the middle, 0.5.
    state.texture = textures_->white();
    if (stencilLimit_ >= 0) {
        state.program = GlDrawState::Program::Stencil;
        state.value = stencilLimit_;
    }
    state.blend = color.a == 255 ? GlDrawState::Blend::None : GlDrawState::Blend::Over;
    const Color3B tint{color.r, color.g, color.b};
    std::array<GlVertex, 4> corners;
    // Node space has y up, so the highest y comes first to give the corner order that box uses.
    const Vec2 nodeCorners[4] = {{rect.getMinX(), rect.getMaxY()}, {rect.getMaxX(), rect.getMaxY()},
                                 {rect.getMinX(), rect.getMinY()}, {rect.getMaxX(), rect.getMinY()}};
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = toDevice.apply(nodeCorners[i]);
        corners[static_cast<std::size_t>(i)] = corner(p.x, p.y, 0.5, 0.5, tint, color.a);
    }
    // A turned rectangle must not count as a cover: the extent of its corners says nothing about
    // which pixels it fills.
    emit(state, corners, color.a == 255 && axisAligned(toDevice));
}

// Level i owns bit i and must read 1, or 0 when inverted. Three levels with the middle one
// inverted give ref 5 (binary 101) under mask 7; with no levels the mask is 0 and nothing is
// tested.
void GlRenderer::testStencilLevels() {
    Target& target = targets_.back();
    unsigned ref = 0;
    for (std::size_t i = 0; i < target.invertedLevels.size(); ++i) {
        if (!target.invertedLevels[i]) ref |= 1u << i;
    }
    target.list.testStencil(ref, (1u << target.invertedLevels.size()) - 1);
}

// Runs `draw` with output going into the next free stencil bit, then limits later drawing by that
// bit together with those of the outer levels. Each call adds exactly one clip, to be taken off by
// popClip.
template <typename Draw>
void GlRenderer::pushStencilLevel(bool inverted, float alphaLimit, Draw draw) {
    Target& target = targets_.back();
    // The levels share a stencil of 8 bits. A deeper clip draws nothing and limits nothing, but is
    // still put on the stack so that its popClip does not take off an outer one.
    if (target.invertedLevels.size() >= 8) {
        if (!warnedDeepClips_) warn("GlRenderer: more than 8 stencil clips inside each other; the deeper ones do not clip");
        warnedDeepClips_ = true;
        target.clips.push_back(Clip{Clip::Kind::Ignored, {}});
        return;
    }
    // With two levels open, the next one writes bit 2, value 4.
    target.list.writeStencil(1u << target.invertedLevels.size());
    const float outer = stencilLimit_;
    // A limit of 0 or more switches drawTexture and fillRect to the stencil program, so it is in
    // force just while `draw` runs.
    stencilLimit_ = alphaLimit;
    draw();
    stencilLimit_ = outer;
    // The drawing may have pushed a target of its own: find this one again.
    Target& same = targets_.back();
    // The level counts from here on; testing the levels also ends the writing and turns colour
    // back on.
    same.invertedLevels.push_back(inverted);
    same.clips.push_back(Clip{Clip::Kind::Stencil, {}});
    testStencilLevels();
}

void GlRenderer::pushClipRect(const AffineTransform& transform, const Rect& rect) {
    const AffineTransform toDevice = designToDevice().after(transform);
    // A scissor box can only be upright, so a turned rectangle is clipped as a polygon and uses up
    // a stencil level.
    if (!axisAligned(toDevice)) {
        pushClipPolygon(transform, {Vec2(rect.getMinX(), rect.getMinY()), Vec2(rect.getMinX(), rect.getMaxY()),
                                    Vec2(rect.getMaxX(), rect.getMaxY()), Vec2(rect.getMaxX(), rect.getMinY())});
        return;
    }
    Target& target = targets_.back();
    const Rect device = toDevice.apply(rect);
    // Clamped first, because a huge clip rectangle could otherwise exceed what an int holds.
    const auto whole = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1e6f, 1e6f))); };
    PixelRect clip{whole(device.getMinX()), whole(device.getMinY()), whole(device.getMaxX()), whole(device.getMaxY())};
    if (target.scissor) clip = clip.intersect(*target.scissor);
    // An empty box becomes all zeros and still lets nothing through, whereas having no box would
    // lift the limit.
    if (clip.empty()) clip = PixelRect{};
    // The outer limit is saved with the clip, as it cannot be worked out again from the
    // intersection.
    target.clips.push_back(Clip{Clip::Kind::Scissor, target.scissor});
    target.scissor = clip;
    target.list.scissor(clip);
}

// The fan suits convex polygons: for a hollow outline its triangles may reach outside. With fewer
// than three corners nothing is drawn into the stencil, so the clip hides everything.
void GlRenderer::pushClipPolygon(const AffineTransform& transform, const std::vector<Vec2>& corners) {
    const AffineTransform toDevice = designToDevice().after(transform);
    pushStencilLevel(false, 0, [&] {
        GlDrawState state;
        state.texture = textures_->white();
        state.program = GlDrawState::Program::Stencil;
        // Alpha is never below 0, so a limit of -1 lets each covered fragment count.
        state.value = -1;
        // A fan from the first corner, each triangle a quad whose last two corners meet.
        for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
            const Vec2 p0 = toDevice.apply(corners[0]);
            const Vec2 p1 = toDevice.apply(corners[i]);
            const Vec2 p2 = toDevice.apply(corners[i + 1]);
            // Used for corners 2 and 3 alike, so the quad's second triangle, 2-1-3, has no area.
            const GlVertex c2 = corner(p2.x, p2.y, 0.5, 0.5, Color3B::WHITE, 255);
            targets_.back().list.quad(state, {corner(p0.x, p0.y, 0.5, 0.5, Color3B::WHITE, 255),
                                              corner(p1.x, p1.y, 0.5, 0.5, Color3B::WHITE, 255), c2, c2});
        }
    });
}

void GlRenderer::pushStencil(Node& stencil, const AffineTransform& parentTransform, float alphaThreshold, bool inverted) {
    // A threshold of 0.5 gives 127.5, so alpha 128 is the first to count. From 1 upward the limit
    // is 0 and any visible coverage counts; negative thresholds also become 0.
    const float limit = alphaThreshold >= 1.0f ? 0.0f : std::max(alphaThreshold, 0.0f) * 255.0f;
    pushStencilLevel(inverted, limit, [&] { stencil.visit(*this, parentTransform); });
}

// Undoes the latest clip of the current target, whichever kind it is, so clips must be popped in
// the reverse order of pushing. With none open it does nothing, and an ignored clip merely leaves
// the stack.
void GlRenderer::popClip() {
    Target& target = targets_.back();
    if (target.clips.empty()) return;
    const Clip clip = target.clips.back();
    target.clips.pop_back();
    if (clip.kind == Clip::Kind::Scissor) {
        target.scissor = clip.scissorBefore;
        target.list.scissor(clip.scissorBefore);
    } else if (clip.kind == Clip::Kind::Stencil) {
        // The bit may stay set in the stencil buffer, but the narrower mask no longer looks at it,
        // and the next level to use it empties it first.
        target.invertedLevels.pop_back();
        testStencilLevels();
    }
}

// Stencils and plain clips share one stack, so the same undoing serves both.
void GlRenderer::popStencil() { popClip(); }

}  // namespace engine
