#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/GlFramebuffer.h"
#include "engine/render/Texture2D.h"

namespace engine {

class GlProgram;

/// The GL textures of the pictures drawn: each picture uploaded once and again only when it
/// changes, reduced copies for pictures drawn at under half their size, and a framebuffer for
/// each texture drawn into, whose GL copy from then on is the picture.
class GlTextureCache {
public:
    /// A GL texture of a picture, or of a copy reduced `halvings` times.
    struct Level {
        GLuint texture = 0;
        /// Pixels of this texture.
        int width = 0;
        int height = 0;
        int halvings = 0;
    };

    /// `copy` is the plain program, which the reductions are drawn with.
    explicit GlTextureCache(const GlProgram& copy);
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    /// The picture halved up to `halvings` times, each time by a 2 × 2 box filter (a texture
    /// drawn into is never reduced); none (texture 0) when the GPU cannot hold the picture.
    [[nodiscard]] Level level(Texture2D& texture, int halvings);
    /// Every pixel of the picture is opaque; never for a texture drawn into.
    [[nodiscard]] bool isOpaque(Texture2D& texture);
    /// The framebuffer drawing into the texture's GL copy, made on first use from the
    /// picture; null when the GPU cannot draw into it.
    [[nodiscard]] GlFramebuffer* target(Texture2D& texture);
    /// True once the texture has been drawn into.
    [[nodiscard]] bool isTarget(const Texture2D& texture) const;
    /// One white texel, for fills.
    [[nodiscard]] GLuint white() const { return white_; }
    /// Drops the copies of pictures that nothing else holds, or that no frame used for 600
    /// frames; `frame` counts the frames drawn.
    void trim(unsigned frame);

private:
    struct Entry {
        /// Held, so that no other picture can take its address while the copy is kept.
        RefPtr<Texture2D> source;
        unsigned version = 0;
        bool opaque = false;
        /// The picture first, then its reductions.
        std::vector<Level> levels;
        std::unique_ptr<GlFramebuffer> framebuffer;
        unsigned lastUsed = 0;
    };

    /// Uploads the picture when it is new or changed; null when it cannot be held.
    Entry* find(Texture2D& texture);
    void upload(Entry& entry, Texture2D& texture);
    Level reduce(const Level& source) const;
    static void release(Entry& entry, std::size_t keptLevels);

    const GlProgram& copy_;
    std::unordered_map<const Texture2D*, Entry> entries_;
    GLuint white_ = 0;
    GLint maxSize_ = 0;
    unsigned frame_ = 0;
};

}  // namespace engine
