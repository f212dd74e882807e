#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/GlFramebuffer.h"
#include "engine/render/Texture2D.h"

namespace engine {

class GlProgram;

/// The GL textures of the pictures drawn: each picture uploaded once and again only when it
/// changes, reduced copies for pictures drawn at under half their size, copies resampled to
/// the size a picture is steadily drawn at, and a framebuffer for each texture drawn into,
/// whose GL copy from then on is the picture (its version then counts what was drawn).
///
/// A picture and its reductions lie in their textures with a border of one transparent texel
/// around them, so that filtering at a picture's edge fades to nothing, as it does on the CPU.
class GlTextureCache {
public:
    /// A GL texture of a picture, or of a copy reduced `halvings` times.
    struct Level {
        GLuint texture = 0;
        /// Pixels of the picture; the texture has two more each way (its border).
        int width = 0;
        int height = 0;
        int halvings = 0;
    };

    /// `copy`, the plain program, draws the reductions; null, with `why` set, when the
    /// program that resamples cannot be built.
    static std::unique_ptr<GlTextureCache> create(const GlProgram& copy, std::string& why);
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    /// The picture halved `halvings` times, each time by a 2 × 2 box filter; none (texture 0)
    /// when the GPU cannot hold the picture.
    [[nodiscard]] Level level(Texture2D& texture, int halvings);
    /// Whitening baked into a resampled copy: every texel tinted, and those with alpha above
    /// 0.8 moved toward white by `percent` hundredths, before the copy is filtered.
    struct Whitening {
        Color3B tint;
        int percent = 0;
        bool operator==(const Whitening&) const = default;
    };
    /// The picture resampled to `width` × `height` pixels as the CPU renderer does for a
    /// picture drawn steadily at that size: area-averaged when reduced below 3/4, bilinear
    /// otherwise, its edges extended; a texture without a border. None when the GPU cannot
    /// hold the picture.
    [[nodiscard]] GLuint resized(Texture2D& texture, int width, int height, const Whitening& whitening);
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
    /// The same, when the cache has grown by a few dozen copies since it was last trimmed.
    void trimWhenGrown();

private:
    struct Entry {
        /// Held, so that no other picture can take its address while the copy is kept.
        RefPtr<Texture2D> source;
        unsigned version = 0;
        bool opaque = false;
        /// The picture first, then its reductions.
        std::vector<Level> levels;
        struct Resized {
            int width = 0;
            int height = 0;
            Whitening whitening;
            GLuint texture = 0;
            unsigned lastUsed = 0;
        };
        std::vector<Resized> resized;
        std::unique_ptr<GlFramebuffer> framebuffer;
        unsigned lastUsed = 0;
    };

    GlTextureCache(const GlProgram& copy, std::unique_ptr<GlProgram> resample);
    /// Uploads the picture when it is new or changed; null when it cannot be held.
    Entry* find(Texture2D& texture);
    void upload(Entry& entry, Texture2D& texture);
    Level reduce(const Level& source) const;
    GLuint resample(const Level& picture, int width, int height, const Whitening& whitening) const;
    static void release(Entry& entry, std::size_t keptLevels);

    const GlProgram& copy_;
    std::unique_ptr<GlProgram> resample_;
    std::unordered_map<const Texture2D*, Entry> entries_;
    GLuint white_ = 0;
    GLint maxSize_ = 0;
    unsigned frame_ = 0;
    std::size_t trimmedSize_ = 0;
};

}  // namespace engine
