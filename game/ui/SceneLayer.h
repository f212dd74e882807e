#pragma once

#include <cstdint>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

namespace engine {
class RenderTexture;
class Sprite;
}  // namespace engine

/// Base of every screen: knows the visible part of the design area, stands at the visible
/// origin, shows the background, offers a request-wait overlay and a pixel-exact hit test.
class SceneLayer : public engine::Layer {
public:
    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    /// The pixel of `texture` at (x, y) (row 0 first, as stored), channels unpacked from the
    /// 32-bit word: red bits 0–7, green 8–15, blue 16–23, alpha 24–31.
    virtual engine::Color4B getRenderTexturePointColor(engine::RenderTexture* texture, engine::Vec2 point);
    /// Alpha of `sprite`'s picture at `point` (in the sprite's own, untransformed picture
    /// coordinates); 0 for a null sprite.
    virtual std::uint8_t getSpriteOpAtPoint(engine::Sprite* sprite, engine::Vec2 point);
    /// Shows the modal "request in progress" overlay, creating it on first use.
    virtual void showRequestWaitLayer();
    virtual void hideRequestWaitLayer();

    /// Where a layout measured down from the top begins: the visible top, or on a frame taller
    /// than the design area the top of a design-high band in its middle, so that such a layout
    /// fills the frame instead of leaving its lower part empty.
    [[nodiscard]] float composedTop() const;

    engine::Layer* requestWaitLayer = nullptr;
    engine::Size visibleSize;
    engine::Vec2 visibleOrigin;

protected:
    /// Claims and swallows every touch while this screen is on the stage, so nothing beneath reacts.
    void takeAllTouches();
};
