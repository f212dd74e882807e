/*
 * Shows a rectangle of a texture as a scene node. The init overloads refuse a missing texture or
 * frame, then hand over to show, which replaces texture, file name and rectangle together; later
 * changes of texture take the same path. When drawn, draw tests the node's area against the
 * target, and submit fills a quad from the current state.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// A null texture gives an empty rectangle, so init and setTexture can call this before the pointer
// has been checked.
Rect wholeOf(const Texture2D* texture) {
    if (!texture) return {};
    const Size size = texture->getContentSize();
    return Rect(0, 0, size.width, size.height);
}

SpriteFrame* cachedFrame(const std::string& name) {
    SpriteFrame* frame = Director::getInstance()->getSpriteFrameCache().getSpriteFrameByName(name);
    if (!frame) warn("Sprite: no sprite frame named '%s'", name.c_str());
    return frame;
}

}  // namespace

// Actions that put a picture back when they stop (Animate) must stop while the sprite is whole,
// not from the base destructor.
Sprite::~Sprite() { stopAllActions(); }

Sprite* Sprite::create() { return createNode<Sprite>(); }

Sprite* Sprite::create(const std::string& filename) { return createNode<Sprite>(filename); }

Sprite* Sprite::createWithTexture(Texture2D* texture) { return createNode<Sprite>(texture); }

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) { return createNode<Sprite>(texture, rect); }

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) { return createNode<Sprite>(frame); }

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = cachedFrame(frameName);
    Sprite* sprite = frame ? createWithSpriteFrame(frame) : nullptr;
    // Stored only after creation, because init reaches show through setSpriteFrame and show clears
    // frameName_.
    if (sprite) sprite->frameName_ = frameName;
    return sprite;
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
    return true;
}

bool Sprite::init(const std::string& filename) {
    Texture2D* texture = Director::getInstance()->getTextureCache().addImage(filename);
    // The texture is tested first, so a failed load returns before any node setup.
    if (!texture || !init()) return false;
    show(texture, wholeOf(texture), filename);
    return true;
}

bool Sprite::init(Texture2D* texture) { return init(texture, wholeOf(texture)); }

bool Sprite::init(Texture2D* texture, const Rect& rect) {
    if (!texture || !init()) return false;
    show(texture, rect, {});
    return true;
}

bool Sprite::init(SpriteFrame* frame) {
    if (!frame || !init()) return false;
    setSpriteFrame(frame);
    return true;
}

// Null is allowed: setTexture(nullptr) arrives with an empty rectangle, so the content size
// becomes zero and draw returns early.
void Sprite::show(Texture2D* texture, const Rect& rect, const std::string& fileName) {
    texture_ = texture;
    fileName_ = fileName;
    frameName_.clear();
    setTextureRect(rect);
}

void Sprite::setTexture(const std::string& filename) {
    if (Texture2D* texture = Director::getInstance()->getTextureCache().addImage(filename)) {
        show(texture, wholeOf(texture), filename);
    }
}

void Sprite::setTexture(Texture2D* texture) { show(texture, wholeOf(texture), {}); }

// Texture, file name and frame name stay as they are. A size set earlier through setContentSize is
// overwritten, so a stretched sprite must be sized again after this call.
void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (frame) show(frame->getTexture(), frame->getRect(), frame->getFileName());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    if (SpriteFrame* frame = cachedFrame(frameName)) {
        setSpriteFrame(frame);
        frameName_ = frameName;
    }
}

const std::string& Sprite::getPictureName() const {
    return fileName_.empty() && texture_ ? texture_->getName() : fileName_;
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The new frame takes texture, rectangle and file name; flips, tint and the cache's frame name
    // are not carried over.
    SpriteFrame* frame = SpriteFrame::create(texture_.get(), rect_);
    if (frame) frame->setFileName(fileName_);
    return frame;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_) return;
    const Size& size = getContentSize();
    // The node's transform applies first, then the design-to-device mapping, so the test runs in
    // target coordinates. On a target 800 wide, a sprite landing at x 850 to 950 is skipped, while
    // one at 750 to 850 is submitted.
    const Rect onTarget = renderer.designToDevice().after(transform).apply(Rect(0, 0, size.width, size.height));
    const Size target = renderer.targetSize();
    if (!onTarget.intersectsRect(Rect(0, 0, target.width, target.height))) return;
    submit(renderer, transform);
}

void Sprite::submit(Renderer& renderer, const AffineTransform& transform) {
    // Checked again because subclasses can call submit directly, without passing through draw.
    if (!texture_) return;
    TextureQuad quad;
    quad.texture = texture_.get();
    quad.rect = rect_;
    quad.transform = transform;
    // Passed separately from the texture rectangle: a content size that differs from rect_ changes
    // the drawn size, not the pixels chosen.
    quad.size = getContentSize();
    quad.color = getColor();
    quad.opacity = getDisplayedOpacity();
    quad.flippedX = flippedX_;
    quad.flippedY = flippedY_;
    quad.programState = programState_.get();
    renderer.drawTexture(quad);
}

}  // namespace engine
