/*
 * Paints one colour over a layer's content rectangle. The colour has no field of its own:
 * setColor4B splits it into the node's colour and opacity, and getColor4B puts the two together
 * again.
 */
#include "engine/scene/LayerColor.h"

#include <algorithm>

#include "engine/render/Renderer.h"

namespace engine {

LayerColor* LayerColor::create(const Color4B& color) { return createNode<LayerColor>(color); }

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createNode<LayerColor>(color, width, height);
}

bool LayerColor::init(const Color4B& color) {
    if (!Layer::init()) return false;
    setColor4B(color);
    return true;
}

bool LayerColor::init(const Color4B& color, float width, float height) {
    if (!init(color)) return false;
    // Replaces the size Layer::init gave, so it has to come after it. A negative side becomes 0:
    // -5 by 40 gives 0 by 40.
    setContentSize(Size(std::max(width, 0.0f), std::max(height, 0.0f)));
    return true;
}

void LayerColor::setColor4B(const Color4B& color) {
    setColor(Color3B{color.r, color.g, color.b});
    setOpacity(color.a);
}

Color4B LayerColor::getColor4B() const {
    const Color3B& c = getColor();
    return Color4B{c.r, c.g, c.b, getOpacity()};
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform) {
    const Color3B& c = getColor();
    const Size& size = getContentSize();
    renderer.fillRect(transform, Rect(0, 0, size.width, size.height), Color4B{c.r, c.g, c.b, getDisplayedOpacity()});
}

}  // namespace engine
