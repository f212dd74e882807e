/*
 * Makes autoreleased frames; the whole-texture and file factories both end in the one that takes a
 * rectangle.
 */
#include "engine/render/SpriteFrame.h"

#include <new>

#include "engine/base/Director.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    if (!texture) return nullptr;
    auto* frame = new (std::nothrow) SpriteFrame(texture, rect);
    if (frame) frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(Texture2D* texture) {
    if (!texture) return nullptr;
    const Size size = texture->getContentSize();
    return create(texture, Rect(0, 0, size.width, size.height));
}

SpriteFrame* SpriteFrame::createWithFile(const std::string& filename) {
    // A failed load comes back as null and create passes null on, so one check before naming the
    // frame covers both.
    SpriteFrame* frame = create(Director::getInstance()->getTextureCache().addImage(filename));
    if (frame) frame->setFileName(filename);
    return frame;
}

}  // namespace engine
