/*
 * Maps the fraction of the duration to a frame index and changes the sprite's picture only when
 * that index changes. The sprite is looked up at the start and let go at the stop; in between, its
 * former frame is held if the animation asks for it back.
 */
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Sprite.h"

namespace engine {

Animate* Animate::create(Animation* animation) { return createAction<Animate>(animation); }

bool Animate::init(Animation* animation) {
    if (!animation) return false;
    animation_ = animation;
    return initWithDuration(animation->getDuration());
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    sprite_ = dynamic_cast<Sprite*>(target);
    current_ = -1;
    original_ = (sprite_ && animation_->getRestoreOriginalFrame()) ? sprite_->getSpriteFrame() : nullptr;
}

void Animate::update(float t) {
    const auto& frames = animation_->getFrames();
    if (!sprite_ || frames.empty()) return;
    // With 4 frames, t = 0.5 gives index 2, while t = 1 gives 4, which the clamp brings back to 3.
    const int count = static_cast<int>(frames.size());
    // The small bias keeps a step that lands exactly on a frame boundary from showing the
    // previous frame through rounding of elapsed / duration.
    const int index = std::clamp(static_cast<int>(std::floor(t * static_cast<float>(count) + 1e-4f)), 0, count - 1);
    if (index == current_) return;
    current_ = index;
    sprite_->setSpriteFrame(frames[static_cast<std::size_t>(index)].get());
}

void Animate::stop() {
    if (sprite_ && animation_->getRestoreOriginalFrame()) {
        if (original_) {
            sprite_->setSpriteFrame(original_.get());
        } else {
            // No frame was held from the start, so the picture is cleared instead.
            sprite_->setTexture(static_cast<Texture2D*>(nullptr));
        }
    }
    sprite_ = nullptr;
    original_ = nullptr;
    ActionInterval::stop();
}

}  // namespace engine
