/*
 * Makes sprites whose draw step goes straight to submit, with no check of its own on where they
 * lie.
 */
#include "ui/RtSprite.h"

RtSprite* RtSprite::create(const std::string& file) { return engine::createNode<RtSprite>(file); }

RtSprite* RtSprite::createWithTexture(engine::Texture2D* texture) { return engine::createNode<RtSprite>(texture); }

RtSprite::~RtSprite() = default;

void RtSprite::draw(engine::Renderer& renderer, const engine::AffineTransform& transform) {
    submit(renderer, transform);
}
