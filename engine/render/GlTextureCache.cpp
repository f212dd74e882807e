/*
 * Keeps pictures as GL textures, uploaded on first use, along with halved and resized copies that
 * the GPU makes from them. Requests for a copy, for opacity or for a framebuffer go through find,
 * which uploads a new picture, renews a changed one and stamps it with the current frame. Copies
 * are drawn when first asked for and dropped when their picture changes. Making one alters the
 * bound framebuffer, program, blending and vertex state without restoring them, so a caller in the
 * middle of drawing must set its own again. The frame number given to trim is the clock by which
 * unused entries age. A GL context must be current, for the destructor too.
 */
#include "engine/render/GlTextureCache.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>

#include "engine/base/Logger.h"
#include "engine/render/GlProgram.h"

namespace engine {

namespace {

// The caller owns the returned name, and the texture stays bound to GL_TEXTURE_2D, which draw
// relies on. With null `rgba` the contents are undefined until something is drawn or copied in.
GLuint newTexture(int width, int height, const void* rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Pictures are seldom powers of two, which GLES 2 only filters and clamps this way.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return texture;
}

// The picture's native-endian ARGB words as the RGBA bytes GLES 2 takes, rows top first,
// inside a transparent border of one texel.
std::vector<std::uint8_t> borderedRgbaOf(const Texture2D& texture, bool& opaque) {
    cairo_surface_t* surface = texture.getSurface();
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface);
    const int w = texture.getPixelWidth();
    const int h = texture.getPixelHeight();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Two texels more each way for the border, zeroed by the vector. For a picture 3 wide a row is
    // 20 bytes, so its first texel lands at byte 20 * 1 + 4 = 24.
    const auto rowBytes = static_cast<std::size_t>(w + 2) * 4;
    std::vector<std::uint8_t> rgba(rowBytes * static_cast<std::size_t>(h + 2), 0);
    std::uint32_t alphas = 0xffu;
    for (int y = 0; y < h; ++y) {
        // Rows are found by Cairo's stride, which may be more than 4 * w; the offset is widened
        // first so that a large picture does not overflow an int.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* out = &rgba[rowBytes * static_cast<std::size_t>(y + 1) + 4];
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = row[x];
            *out++ = static_cast<std::uint8_t>(px >> 16);
            *out++ = static_cast<std::uint8_t>(px >> 8);
            *out++ = static_cast<std::uint8_t>(px);
            *out++ = static_cast<std::uint8_t>(px >> 24);
            alphas &= px >> 24;
        }
    }
    // The alphas were ANDed together, so a single one below 255 clears a bit: 0xff & 0xfe is 0xfe.
    // The transparent border is not counted.
    opaque = alphas == 0xffu;
    return rgba;
}

// Draws `program` over the box (x0, y0)-(x1, y1) of a new `width` × `height` texture, cleared
// to transparent, with texture coordinates (u0, v0)-(u1, v1) of `source`.
struct Pass {
    const GlProgram& program;
    GLuint source;
    int width, height;
    // In pixels of the new texture, while the texture coordinates below are fractions of the whole
    // source, its border included. y0 goes with v0, so rows keep their order.
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Returns a new texture that the caller owns. Uniforms of the program other than the projection
// must be set beforehand.
GLuint draw(const Pass& pass) {
    const GLuint scratch = newTexture(pass.width, pass.height, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch, 0);
    glViewport(0, 0, pass.width, pass.height);
    // The renderer may have left any of these on. The scissor and the colour mask would limit
    // glClear as well as the quad, and with blending off the program's output is stored as it is.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(pass.program.name());
    // Scale, then offset, from pixels to GL's -1 to 1: at a width of 200, x = 200 gives 200 * 0.01
    // - 1 = 1.
    glUniform4f(pass.program.projection(), 2.0f / static_cast<float>(pass.width), 2.0f / static_cast<float>(pass.height), -1, -1);
    glBindTexture(GL_TEXTURE_2D, pass.source);
    const float positions[] = {pass.x0, pass.y0, pass.x1, pass.y0, pass.x0, pass.y1, pass.x1, pass.y1};
    const float texCoords[] = {pass.u0, pass.v0, pass.u1, pass.v0, pass.u0, pass.v1, pass.u1, pass.v1};
    const std::uint8_t colors[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // With no buffer bound, the pointers below mean the local arrays themselves, which GL reads
    // during glDrawArrays, before they go out of scope.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GlProgram::kPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GlProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glVertexAttribPointer(GlProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glEnableVertexAttribArray(GlProgram::kPosition);
    glEnableVertexAttribArray(GlProgram::kTexCoord);
    glEnableVertexAttribArray(GlProgram::kColor);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Copied out of the texture drawn into: Mesa's llvmpipe samples a texture that has been
    // a framebuffer's several times slower, every frame it is drawn.
    const GLuint texture = newTexture(pass.width, pass.height, nullptr);
    // Reads from the framebuffer still bound and writes to the texture newTexture just bound, so
    // the scratch objects can only be deleted afterwards. Deleting the bound framebuffer leaves
    // the default one bound.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, pass.width, pass.height);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &scratch);
    return texture;
}

// The largest footprint, in texels each way, that the resampling program averages.
constexpr int kMaxFootprint = 16;

}  // namespace

// An area average over a window of `u_window` texels around where the pixel's centre falls,
// of the picture as texels of constant colour; texels past its edges repeat the edge.
const char* const kResampleSource = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform vec2 u_textureSize;
uniform vec2 u_pictureSize;
uniform vec2 u_scale;
uniform vec2 u_window;
uniform vec3 u_tint;
uniform float u_percent;
vec4 texel(vec2 at) {
    vec4 t = texture2D(u_texture, at);
    if (u_percent <= 0.0) return t;
    vec3 colour = t.rgb * u_tint;
    if (t.a * 255.0 > 204.5) colour += (t.a - colour) * u_percent;
    return vec4(colour, t.a);
}
void main() {
    vec2 lo = gl_FragCoord.xy * u_scale - 0.5 * u_window;
    vec2 hi = lo + u_window;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 18; ++j) {
        float y = floor(lo.y) + float(j);
        if (y >= hi.y) break;
        float wy = min(hi.y, y + 1.0) - max(lo.y, y);
        float v = (clamp(y, 0.0, u_pictureSize.y - 1.0) + 1.5) / u_textureSize.y;
        for (int i = 0; i < 18; ++i) {
            float x = floor(lo.x) + float(i);
            if (x >= hi.x) break;
            float wx = min(hi.x, x + 1.0) - max(lo.x, x);
            float u = (clamp(x, 0.0, u_pictureSize.x - 1.0) + 1.5) / u_textureSize.x;
            sum += texel(vec2(u, v)) * (wx * wy);
        }
    }
    gl_FragColor = sum / (u_window.x * u_window.y);
}
)";

// Null when the resampling program is not valid, checked before the constructor makes any texture.
std::unique_ptr<GlTextureCache> GlTextureCache::create(const GlProgram& copy, std::string& why) {
    auto resample = std::make_unique<GlProgram>(GlProgram::kVertexSource, kResampleSource, why);
    if (!resample->valid()) return nullptr;
    return std::unique_ptr<GlTextureCache>(new GlTextureCache(copy, std::move(resample)));
}

GlTextureCache::GlTextureCache(const GlProgram& copy, std::unique_ptr<GlProgram> resample)
    : copy_(copy), resample_(std::move(resample)) {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = newTexture(1, 1, white);
}

GlTextureCache::~GlTextureCache() {
    for (auto& [texture, entry] : entries_) release(entry, 0);
    glDeleteTextures(1, &white_);
}

// Deletes everything derived from the picture, and with `keptLevels` 0 the picture's texture too.
// A framebuffer draws into level 0, so it survives as long as that level does.
void GlTextureCache::release(Entry& entry, std::size_t keptLevels) {
    for (const Entry::Resized& copy : entry.resized) glDeleteTextures(1, &copy.texture);
    entry.resized.clear();
    if (keptLevels == 0) entry.framebuffer.reset();
    for (std::size_t i = keptLevels; i < entry.levels.size(); ++i) glDeleteTextures(1, &entry.levels[i].texture);
    // The minimum keeps an entry without levels from growing an empty one.
    entry.levels.resize(std::min(keptLevels, entry.levels.size()));
}

// Fills level 0 from the picture's memory and notes the version it shows. A second upload writes
// into the same texture, so its name stays valid, but the picture must have kept its size; copies
// of the old contents are released first.
void GlTextureCache::upload(Entry& entry, Texture2D& texture) {
    const std::vector<std::uint8_t> rgba = borderedRgbaOf(texture, entry.opaque);
    const int w = texture.getPixelWidth();
    const int h = texture.getPixelHeight();
    if (entry.levels.empty()) {
        entry.levels.push_back(Level{newTexture(w + 2, h + 2, rgba.data()), w, h, 0});
    } else {
        release(entry, 1);
        glBindTexture(GL_TEXTURE_2D, entry.levels[0].texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w + 2, h + 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    entry.version = texture.getVersion();
}

// Null when the picture is too large for the GPU. The entry pointer is good until trim erases the
// entry.
GlTextureCache::Entry* GlTextureCache::find(Texture2D& texture) {
    auto it = entries_.find(&texture);
    if (it == entries_.end()) {
        Entry entry;
        entry.source = &texture;
        const int w = texture.getPixelWidth();
        const int h = texture.getPixelHeight();
        // The border counts towards the limit: if that is 4096, a picture 4094 wide fits and one
        // of 4095 does not. The entry is stored even so, without levels, so the warning is not
        // repeated on every request.
        if (w + 2 > maxSize_ || h + 2 > maxSize_) {
            warn("GlRenderer: picture '%s' of %d x %d is larger than the GPU's %d pixels; not drawn",
                 texture.getName().c_str(), w, h, static_cast<int>(maxSize_) - 2);
        } else {
            upload(entry, texture);
        }
        it = entries_.emplace(&texture, std::move(entry)).first;
    }
    Entry& entry = it->second;
    entry.lastUsed = frame_;
    if (entry.levels.empty()) return nullptr;
    if (entry.version != texture.getVersion()) {
        // A texture drawn into holds its drawing on the GPU (its picture is only where it
        // began): only the copies made from it are out of date.
        if (entry.framebuffer) {
            release(entry, 1);
            entry.version = texture.getVersion();
        } else {
            upload(entry, texture);
        }
    }
    return &entry;
}

// Level 0 is the picture; each further one is made from the one before and kept. A picture 300
// wide asked for 2 halvings gets 150, then 75. An empty Level comes back when there is no texture.
GlTextureCache::Level GlTextureCache::level(Texture2D& texture, int halvings) {
    Entry* entry = find(texture);
    if (!entry) return {};
    while (static_cast<int>(entry->levels.size()) <= halvings) entry->levels.push_back(reduce(entry->levels.back()));
    return entry->levels[static_cast<std::size_t>(halvings)];
}

// Gives a texture of exactly this size, without a border, or 0 when the picture cannot be drawn.
// The cache keeps ownership and deletes it when the picture changes or the copy goes unused.
GLuint GlTextureCache::resized(Texture2D& texture, int width, int height, const Whitening& whitening) {
    Entry* entry = find(texture);
    if (!entry) return 0;
    for (Entry::Resized& copy : entry->resized) {
        if (copy.width == width && copy.height == height && copy.whitening == whitening) {
            copy.lastUsed = frame_;
            return copy.texture;
        }
    }
    // Footprints wider than the program averages are first halved.
    int halvings = 0;
    // From 1000 wide to 20 the limit is 320: 1000 and 500 exceed it, 250 does not, so two halvings
    // leave a footprint of 12.5. A window of at most 16 texels touches at most 17, within the
    // program's loops of 18.
    while (texture.getPixelWidth() >> halvings > kMaxFootprint * width ||
           texture.getPixelHeight() >> halvings > kMaxFootprint * height) {
        ++halvings;
    }
    const Level source = level(texture, halvings);
    const GLuint copy = resample(source, width, height, whitening);
    entry->resized.push_back(Entry::Resized{width, height, whitening, copy, frame_});
    return copy;
}

// Opacity is known only from the uploaded picture, so a texture that has been drawn into never
// counts as opaque.
bool GlTextureCache::isOpaque(Texture2D& texture) {
    const Entry* entry = find(texture);
    return entry && entry->opaque && !entry->framebuffer;
}

// The framebuffer is made once, over level 0 with its border, and belongs to the cache. From then
// on find no longer uploads the picture over what was drawn. Null on failure, after which the next
// call tries again.
GlFramebuffer* GlTextureCache::target(Texture2D& texture) {
    Entry* entry = find(texture);
    if (!entry) return nullptr;
    if (!entry->framebuffer) {
        release(*entry, 1);
        const Level& picture = entry->levels[0];
        entry->framebuffer = std::make_unique<GlFramebuffer>(picture.texture, picture.width + 2, picture.height + 2);
        if (!entry->framebuffer->complete()) {
            warn("GlRenderer: cannot draw into a texture of %d x %d", picture.width, picture.height);
            entry->framebuffer.reset();
            return nullptr;
        }
    }
    return entry->framebuffer.get();
}

// Looks without find, so asking neither uploads the picture nor keeps it from ageing.
bool GlTextureCache::isTarget(const Texture2D& texture) const {
    auto it = entries_.find(&texture);
    return it != entries_.end() && it->second.framebuffer;
}

// May delete textures whose names were handed out earlier, so those must no longer be needed.
void GlTextureCache::trim(unsigned frame) {
    frame_ = frame;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        // A count of one is taken to mean that nobody else holds the picture. Otherwise it goes
        // after 600 unused frames: last used in frame 100, it stays through 700 and goes at 701.
        // The unsigned difference stays right when the counter wraps.
        if (entry.source->referenceCount() == 1 || frame_ - entry.lastUsed > 600) {
            release(entry, 0);
            it = entries_.erase(it);
            continue;
        }
        // Resized copies age on their own while their picture stays in use. The predicate runs
        // once for each copy, so each stale texture is deleted once.
        std::erase_if(entry.resized, [this](const Entry::Resized& copy) {
            const bool stale = frame_ - copy.lastUsed > 600;
            if (stale) glDeleteTextures(1, &copy.texture);
            return stale;
        });
        ++it;
    }
    trimmedSize_ = entries_.size();
}

void GlTextureCache::trimWhenGrown() {
    // Catches many pictures arriving between regular trims: after a trim that left 40, the 73rd
    // entry sets off another. The new count then becomes the base, so a scene that needs them all
    // is not searched on every call.
    if (entries_.size() > trimmedSize_ + 32) trim(frame_);
}

// Each texel of the half-size copy samples the corner its four texels share, where bilinear
// filtering gives their average; the copy has its own transparent border.
GlTextureCache::Level GlTextureCache::reduce(const Level& source) const {
    const int w = std::max(1, source.width / 2);
    const int h = std::max(1, source.height / 2);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float sw = static_cast<float>(source.width + 2);
    const float sh = static_cast<float>(source.height + 2);
    // The coordinates span 2 * w source texels rather than the full width, so that the step is
    // exactly two. From a width of 5, w is 2: pixel centres 1.5 and 2.5 sample at 2 and 4, the
    // borders between texels 0 and 1 and between 2 and 3, and the fifth column is left out.
    const GLuint texture =
        draw(Pass{copy_, source.texture, w + 2, h + 2, 1, 1, fw + 1, fh + 1, 1 / sw, 1 / sh, (2 * fw + 1) / sw, (2 * fh + 1) / sh});
    return Level{texture, w, h, source.halvings + 1};
}

GLuint GlTextureCache::resample(const Level& picture, int width, int height, const Whitening& whitening) const {
    // Uniforms are set on the program in use, so it is selected before them; draw then selects it
    // again and adds the projection.
    glUseProgram(resample_->name());
    glUniform3f(resample_->uniform("u_tint"), whitening.tint.r / 255.0f, whitening.tint.g / 255.0f, whitening.tint.b / 255.0f);
    glUniform1f(resample_->uniform("u_percent"), static_cast<float>(whitening.percent) / 100.0f);
    const float footprintX = static_cast<float>(picture.width) / static_cast<float>(width);
    const float footprintY = static_cast<float>(picture.height) / static_cast<float>(height);
    glUniform2f(resample_->uniform("u_textureSize"), static_cast<float>(picture.width + 2), static_cast<float>(picture.height + 2));
    glUniform2f(resample_->uniform("u_pictureSize"), static_cast<float>(picture.width), static_cast<float>(picture.height));
    // Source texels per output pixel. At 12.5, the first pixel's centre 0.5 falls at 6.25, and a
    // window of 12.5 around it covers texels 0 to 12.5.
    glUniform2f(resample_->uniform("u_scale"), footprintX, footprintY);
    // As the CPU's filter for these copies: an area average, over one texel (which is
    // bilinear filtering) for anything above 3/4 of the picture's size.
    const auto window = [](float footprint) { return footprint < 4.0f / 3.0f ? 1.0f : footprint; };
    glUniform2f(resample_->uniform("u_window"), window(footprintX), window(footprintY));
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    // The quad fills the whole texture. The program finds its texels from gl_FragCoord, so the
    // coordinates 0 to 1 do not affect the result.
    return draw(Pass{*resample_, picture.texture, width, height, 0, 0, fw, fh, 0, 0, 1, 1});
}

}  // namespace engine
