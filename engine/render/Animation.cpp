/*
 * Builds frame lists that hold no null: both list factories start from create(float), and each
 * frame passes through addSpriteFrame, which drops nulls, so a failed load shortens the animation
 * instead of leaving a gap.
 */
#include "engine/render/Animation.h"

#include <new>

namespace engine {

Animation* Animation::create(float delayPerFrame) {
    auto* animation = new (std::nothrow) Animation();
    // The nothrow form of new reports failure as null, which the other two factories pass on to
    // their caller.
    if (!animation) return nullptr;
    animation->setDelayPerFrame(delayPerFrame);
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerFrame) {
    Animation* animation = create(delayPerFrame);
    if (animation) {
        for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    }
    return animation;
}

Animation* Animation::createWithFiles(const std::vector<std::string>& files, float delayPerFrame) {
    Animation* animation = create(delayPerFrame);
    if (animation) {
        for (const std::string& file : files) animation->addSpriteFrameWithFile(file);
    }
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame) frames_.emplace_back(frame);
}

bool Animation::addSpriteFrameWithFile(const std::string& filename) {
    SpriteFrame* frame = SpriteFrame::createWithFile(filename);
    addSpriteFrame(frame);
    return frame != nullptr;
}

}  // namespace engine
