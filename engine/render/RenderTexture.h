#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// An off-screen picture that nodes can be drawn into. Between begin and end every visit goes
/// to its own picture, one pixel per design unit, with the design origin at its lower-left
/// (on a GPU, the renderer draws into a copy of its own and reads the pixels back from there).
/// As a node it shows its picture over its content size.
class RenderTexture : public Node {
public:
    /// A transparent picture of `width` × `height` pixels; null for a size below 1.
    static RenderTexture* create(int width, int height);
    using Node::init;
    bool init(int width, int height);

    /// Clears the picture to transparent and sends further drawing to it.
    void begin();
    /// Drawing goes back to where it went before begin.
    void end();
    /// Fills the whole picture with one colour.
    void clear(Color4B color);

    [[nodiscard]] Texture2D* getTexture() const { return texture_.get(); }
    [[nodiscard]] int getPixelWidth() const { return texture_->getPixelWidth(); }
    [[nodiscard]] int getPixelHeight() const { return texture_->getPixelHeight(); }
    /// The pixels as stored, row 0 first, unflipped, each packed as red in bits 0–7, green
    /// 8–15, blue 16–23 and alpha 24–31 (premultiplied).
    [[nodiscard]] std::vector<std::uint32_t> readPixels() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    RenderTexture() = default;

private:
    RefPtr<Texture2D> texture_;
    bool drawing_ = false;
};

}  // namespace engine
