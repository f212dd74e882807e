#pragma once

#include <string>

#include "engine/scene/Sprite.h"

/// A sprite that is always drawn, wherever it lies: the pixel hit test draws one into a 1 × 1
/// picture far from its usual place.
class RtSprite : public engine::Sprite {
public:
    static RtSprite* create(const std::string& file);
    static RtSprite* createWithTexture(engine::Texture2D* texture);
    ~RtSprite() override;

    void draw(engine::Renderer& renderer, const engine::AffineTransform& transform) override;
};
