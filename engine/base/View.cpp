/*
 * Fits a design area onto the pixel frame with one uniform scale and an offset, and converts
 * points both ways. The setters store their input and run update(), which derives the scale and
 * offset that the getters and conversions read. The offset is measured from the frame's lower left
 * with y up, so the conversions flip y against the frame height.
 */
#include "engine/base/View.h"

#include <algorithm>

namespace engine {

View::View(std::string title, Size frameSize) : title_(std::move(title)), frameSize_(frameSize), designSize_(frameSize) {
    update();
}

void View::setFrameSize(Size frameSize) {
    frameSize_ = frameSize;
    update();
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A bad size is dropped together with its policy, so the current mapping stays in force.
    if (width <= 0 || height <= 0) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    update();
}

void View::update() {
    if (designSize_.width <= 0 || designSize_.height <= 0) return;
    const float sx = frameSize_.width / designSize_.width;
    const float sy = frameSize_.height / designSize_.height;
    if (policy_ == ResolutionPolicy::ShowAll) {
        scale_ = std::min(sx, sy);
        offset_ = Vec2((frameSize_.width - designSize_.width * scale_) / 2,
                       (frameSize_.height - designSize_.height * scale_) / 2);
        return;
    }
    // Always the whole design width: cropping the sides of a tall phone would cut off the
    // controls near its edges, while its extra height simply shows more above the design area.
    scale_ = sx;
    // Negative when the frame is the wider shape: design 1000x1000 in frame 2000x1000 gives scale
    // 2, overflow -1000 and offset y -500, so the visible origin is y 250 and the visible height
    // 500.
    const float overflow = frameSize_.height - designSize_.height * scale_;
    offset_ = Vec2(0, sy < sx ? overflow / 2 : 0);
}

Size View::getVisibleSize() const {
    if (policy_ != ResolutionPolicy::NoBorder) return designSize_;
    return Size(frameSize_.width / scale_, frameSize_.height / scale_);
}

Vec2 View::getVisibleOrigin() const {
    if (policy_ != ResolutionPolicy::NoBorder) return Vec2();
    return Vec2(-offset_.x / scale_, -offset_.y / scale_);
}

Vec2 View::frameToDesign(Vec2 pixel) const {
    return Vec2((pixel.x - offset_.x) / scale_, (frameSize_.height - pixel.y - offset_.y) / scale_);
}

Vec2 View::designToFrame(Vec2 design) const {
    return Vec2(design.x * scale_ + offset_.x, frameSize_.height - (design.y * scale_ + offset_.y));
}

AffineTransform View::designToFrameTransform() const {
    return {scale_, 0, 0, -scale_, offset_.x, frameSize_.height - offset_.y};
}

}  // namespace engine
