#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Node;
class ProgramState;

/// One textured quad: a rectangle of a texture shown over a node's content rectangle.
struct TextureQuad {
    Texture2D* texture = nullptr;
    /// Pixels, y from the top of the picture.
    Rect rect;
    /// Node space to design coordinates.
    AffineTransform transform;
    /// The node's content size; the rectangle is stretched over it.
    Size size;
    Color3B color = Color3B::WHITE;
    /// 0–255.
    std::uint8_t opacity = 255;
    bool flippedX = false;
    bool flippedY = false;
    /// Programs applied on the CPU; null for the plain one.
    const ProgramState* programState = nullptr;
    /// Adds light instead of covering (particles).
    bool additive = false;
};

/// Software renderer on cairo. Draws a scene through the view into a frame buffer of the frame
/// size, or into a render texture's surface. Nodes draw themselves through the primitives
/// below while the scene is visited.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Clears the frame buffer to black and draws `root` through the director's view.
    void render(Node& root);
    /// The last frame: ARGB32, premultiplied, frame size; null before the first render.
    [[nodiscard]] cairo_surface_t* getFrameSurface() const { return frame_; }
    /// The frame pixel at (x, y), row 0 at the top: premultiplied ARGB in one 32-bit word.
    [[nodiscard]] std::uint32_t framePixel(int x, int y) const;
    /// Writes the last frame as a PNG file.
    bool saveFrame(const std::string& path) const;

    /// Further drawing goes to `surface`, through `designToDevice`, until popTarget.
    void pushTarget(cairo_surface_t* surface, const AffineTransform& designToDevice);
    void popTarget();

    void drawTexture(const TextureQuad& quad);
    /// Fills a rectangle of node space.
    void fillRect(const AffineTransform& transform, const Rect& rect, Color4B color);
    /// Drawing is limited to a rectangle of node space until popClip.
    void pushClipRect(const AffineTransform& transform, const Rect& rect);
    void popClip();
    /// Draws everything until endMaskedGroup into a group that is then painted only where
    /// `mask` (target size, alpha channel used) is opaque.
    void beginMaskedGroup();
    void endMaskedGroup(cairo_surface_t* mask);
    /// A mask of the current target's size: 255 where `stencil` draws with alpha above
    /// `alphaThreshold` (0–1; 1 or more counts any coverage), 0 elsewhere; the other way round
    /// when inverted. The caller destroys it.
    [[nodiscard]] cairo_surface_t* renderStencilMask(Node& stencil, const AffineTransform& parentTransform,
                                                     float alphaThreshold, bool inverted);

    /// The current cairo context, for nodes that draw paths of their own.
    [[nodiscard]] cairo_t* context() const { return targets_.back().cr; }
    /// Design coordinates to device pixels of the current target.
    [[nodiscard]] const AffineTransform& designToDevice() const { return targets_.back().toDevice; }
    /// Size of the current target in pixels.
    [[nodiscard]] Size targetSize() const;

    /// Drops cached copies of textures that nothing else holds any more.
    void trimCaches();

private:
    struct Target {
        cairo_surface_t* surface = nullptr;
        cairo_t* cr = nullptr;
        AffineTransform toDevice;
    };
    struct Variant {
        RefPtr<Texture2D> source;
        cairo_surface_t* surface = nullptr;
        unsigned lastUsed = 0;
    };
    // (texture, tint, whitening step, halvings)
    using VariantKey = std::tuple<const Texture2D*, std::uint32_t, int, int>;

    cairo_surface_t* variantFor(Texture2D* texture, Color3B tint, int whiteStep, int halvings);
    void ensureFrame(int width, int height);

    cairo_surface_t* frame_ = nullptr;
    std::vector<Target> targets_;
    std::map<VariantKey, Variant> variants_;
    unsigned frameCount_ = 0;
};

}  // namespace engine
