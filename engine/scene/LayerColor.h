#pragma once

#include "engine/scene/Layer.h"

namespace engine {

/// A layer filled with one colour. The colour's alpha is the layer's opacity; the anchor is
/// its origin.
class LayerColor : public Layer {
public:
    /// As large as the design area.
    static LayerColor* create(const Color4B& color);
    /// `width` × `height` design units.
    static LayerColor* create(const Color4B& color, float width, float height);

    using Layer::init;
    bool init(const Color4B& color);
    bool init(const Color4B& color, float width, float height);

    /// Colour and opacity at once.
    void setColor4B(const Color4B& color);
    /// The colour with the opacity as its alpha.
    [[nodiscard]] Color4B getColor4B() const;
    /// Fills the content rectangle with the colour at the displayed opacity.
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    LayerColor() = default;
};

}  // namespace engine
