#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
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
    /// The drawing program's state (fade to white reads "percent"); null for the plain one.
    const ProgramState* programState = nullptr;
    /// Adds light instead of covering (particles).
    bool additive = false;
};

/// Draws a scene through the director's view into a frame of the frame size, or into a
/// texture. Nodes draw themselves through the primitives below while the scene is visited.
/// Two back-ends: CairoRenderer on the CPU, the reference, and GlRenderer on OpenGL ES 2.
class Renderer {
public:
    virtual ~Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Clears the frame to black and draws `root` through the director's view.
    virtual void render(Node& root) = 0;
    /// True once a frame has been drawn.
    [[nodiscard]] virtual bool hasFrame() const = 0;
    /// True when a picture drawn small is drawn from a reduction it can be decoded at
    /// (Texture2D::decode with halvings), so that it need not be decoded whole.
    [[nodiscard]] virtual bool drawsReducedPictures() const { return false; }
    /// The frame pixel at (x, y), row 0 at the top: premultiplied ARGB in one 32-bit word; 0
    /// outside the frame or before the first one.
    [[nodiscard]] virtual std::uint32_t framePixel(int x, int y) const = 0;
    /// Writes the last frame as a PNG file.
    virtual bool saveFrame(const std::string& path) const = 0;

    /// Further drawing goes into `texture`, through `designToDevice` (design coordinates to
    /// its pixels, y down), until popTarget.
    virtual void pushTarget(Texture2D& texture, const AffineTransform& designToDevice) = 0;
    virtual void popTarget() = 0;
    /// Fills the back-end's own copy of a texture drawn into with one colour, if it keeps one.
    virtual void clearTarget(Texture2D& texture, Color4B color) = 0;
    /// The pixels of a texture drawn into, from the back-end's own copy, packed as
    /// RenderTexture::readPixels gives them; false when it keeps none (the texture's picture
    /// is then current).
    virtual bool readTargetPixels(Texture2D& texture, std::vector<std::uint32_t>& pixels) = 0;

    virtual void drawTexture(const TextureQuad& quad) = 0;
    /// Fills a rectangle of node space.
    virtual void fillRect(const AffineTransform& transform, const Rect& rect, Color4B color) = 0;
    /// Drawing is limited to a rectangle of node space until popClip.
    virtual void pushClipRect(const AffineTransform& transform, const Rect& rect) = 0;
    /// Drawing is limited to a polygon of node space, star-shaped around its first corner,
    /// until popClip.
    virtual void pushClipPolygon(const AffineTransform& transform, const std::vector<Vec2>& corners) = 0;
    virtual void popClip() = 0;
    /// Until popStencil, drawing shows only where `stencil`, visited under `parentTransform`,
    /// draws with alpha above `alphaThreshold` (0–1; 1 or more counts any coverage), or, when
    /// inverted, only where it does not.
    virtual void pushStencil(Node& stencil, const AffineTransform& parentTransform, float alphaThreshold,
                             bool inverted) = 0;
    virtual void popStencil() = 0;

    /// Design coordinates to device pixels of the current target.
    [[nodiscard]] virtual const AffineTransform& designToDevice() const = 0;
    /// Size of the current target in pixels.
    [[nodiscard]] virtual Size targetSize() const = 0;

protected:
    Renderer() = default;
};

}  // namespace engine
