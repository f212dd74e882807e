#include "engine/render/GlTextureCache.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>

#include "engine/base/Logger.h"
#include "engine/render/GlProgram.h"

namespace engine {

namespace {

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

// The picture's native-endian ARGB words as the RGBA bytes GLES 2 takes, rows top first.
std::vector<std::uint8_t> rgbaOf(const Texture2D& texture, bool& opaque) {
    cairo_surface_t* surface = texture.getSurface();
    cairo_surface_flush(surface);
    const int w = texture.getPixelWidth();
    const int h = texture.getPixelHeight();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    std::uint32_t alphas = 0xffu;
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = row[x];
            *out++ = static_cast<std::uint8_t>(px >> 16);
            *out++ = static_cast<std::uint8_t>(px >> 8);
            *out++ = static_cast<std::uint8_t>(px);
            *out++ = static_cast<std::uint8_t>(px >> 24);
            alphas &= px >> 24;
        }
    }
    opaque = alphas == 0xffu;
    return rgba;
}

}  // namespace

GlTextureCache::GlTextureCache(const GlProgram& copy) : copy_(copy) {
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize_);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = newTexture(1, 1, white);
}

GlTextureCache::~GlTextureCache() {
    for (auto& [texture, entry] : entries_) release(entry, 0);
    glDeleteTextures(1, &white_);
}

void GlTextureCache::release(Entry& entry, std::size_t keptLevels) {
    if (keptLevels == 0) entry.framebuffer.reset();
    for (std::size_t i = keptLevels; i < entry.levels.size(); ++i) glDeleteTextures(1, &entry.levels[i].texture);
    entry.levels.resize(std::min(keptLevels, entry.levels.size()));
}

void GlTextureCache::upload(Entry& entry, Texture2D& texture) {
    const std::vector<std::uint8_t> rgba = rgbaOf(texture, entry.opaque);
    const int w = texture.getPixelWidth();
    const int h = texture.getPixelHeight();
    if (entry.levels.empty()) {
        entry.levels.push_back(Level{newTexture(w, h, rgba.data()), w, h, 0});
    } else {
        release(entry, 1);
        glBindTexture(GL_TEXTURE_2D, entry.levels[0].texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    entry.version = texture.getVersion();
}

GlTextureCache::Entry* GlTextureCache::find(Texture2D& texture) {
    auto it = entries_.find(&texture);
    if (it == entries_.end()) {
        Entry entry;
        entry.source = &texture;
        const int w = texture.getPixelWidth();
        const int h = texture.getPixelHeight();
        if (w > maxSize_ || h > maxSize_) {
            warn("GlRenderer: picture '%s' of %d x %d is larger than the GPU's %d pixels; not drawn",
                 texture.getName().c_str(), w, h, static_cast<int>(maxSize_));
        } else {
            upload(entry, texture);
        }
        it = entries_.emplace(&texture, std::move(entry)).first;
    }
    Entry& entry = it->second;
    entry.lastUsed = frame_;
    if (entry.levels.empty()) return nullptr;
    // A texture drawn into holds its drawing on the GPU; its picture is only where it began.
    if (!entry.framebuffer && entry.version != texture.getVersion()) upload(entry, texture);
    return &entry;
}

GlTextureCache::Level GlTextureCache::level(Texture2D& texture, int halvings) {
    Entry* entry = find(texture);
    if (!entry) return {};
    if (entry->framebuffer) return entry->levels[0];
    while (static_cast<int>(entry->levels.size()) <= halvings) entry->levels.push_back(reduce(entry->levels.back()));
    return entry->levels[static_cast<std::size_t>(halvings)];
}

bool GlTextureCache::isOpaque(Texture2D& texture) {
    const Entry* entry = find(texture);
    return entry && entry->opaque && !entry->framebuffer;
}

GlFramebuffer* GlTextureCache::target(Texture2D& texture) {
    Entry* entry = find(texture);
    if (!entry) return nullptr;
    if (!entry->framebuffer) {
        release(*entry, 1);
        const Level& picture = entry->levels[0];
        entry->framebuffer = std::make_unique<GlFramebuffer>(picture.texture, picture.width, picture.height);
        if (!entry->framebuffer->complete()) {
            warn("GlRenderer: cannot draw into a texture of %d x %d", picture.width, picture.height);
            entry->framebuffer.reset();
            return nullptr;
        }
    }
    return entry->framebuffer.get();
}

bool GlTextureCache::isTarget(const Texture2D& texture) const {
    auto it = entries_.find(&texture);
    return it != entries_.end() && it->second.framebuffer;
}

void GlTextureCache::trim(unsigned frame) {
    frame_ = frame;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const bool orphan = it->second.source->referenceCount() == 1;
        if (orphan || frame_ - it->second.lastUsed > 600) {
            release(it->second, 0);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

// Each pixel of the half-size copy samples the corner its four texels share, where bilinear
// filtering gives their average.
GlTextureCache::Level GlTextureCache::reduce(const Level& source) const {
    const int w = std::max(1, source.width / 2);
    const int h = std::max(1, source.height / 2);
    Level half{newTexture(w, h, nullptr), w, h, source.halvings + 1};
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, half.texture, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(copy_.name());
    glUniform4f(copy_.projection(), 2.0f / static_cast<float>(w), 2.0f / static_cast<float>(h), -1, -1);
    glBindTexture(GL_TEXTURE_2D, source.texture);
    const float u = 2.0f * static_cast<float>(w) / static_cast<float>(source.width);
    const float v = 2.0f * static_cast<float>(h) / static_cast<float>(source.height);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float positions[] = {0, 0, fw, 0, 0, fh, fw, fh};
    const float texCoords[] = {0, 0, u, 0, 0, v, u, v};
    const std::uint8_t colors[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GlProgram::kPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GlProgram::kTexCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glVertexAttribPointer(GlProgram::kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glEnableVertexAttribArray(GlProgram::kPosition);
    glEnableVertexAttribArray(GlProgram::kTexCoord);
    glEnableVertexAttribArray(GlProgram::kColor);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDeleteFramebuffers(1, &framebuffer);
    return half;
}

}  // namespace engine
