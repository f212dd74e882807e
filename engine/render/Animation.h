#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

/// A frame animation: sprite frames shown one after the other, each for the same delay.
class Animation : public Ref {
public:
    /// No frames yet; `delayPerFrame` in seconds.
    static Animation* create(float delayPerFrame = 0);
    /// Null frames are skipped.
    static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerFrame);
    /// One frame per picture file, in order, loaded through the texture cache; files that cannot
    /// be loaded are skipped (the cache logs each).
    static Animation* createWithFiles(const std::vector<std::string>& files, float delayPerFrame);

    void addSpriteFrame(SpriteFrame* frame);
    /// False (and no frame added) when the file cannot be loaded.
    bool addSpriteFrameWithFile(const std::string& filename);
    [[nodiscard]] const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return frames_; }
    /// Seconds.
    void setDelayPerFrame(float seconds) { delayPerFrame_ = seconds > 0 ? seconds : 0; }
    [[nodiscard]] float getDelayPerFrame() const { return delayPerFrame_; }
    /// Frames × delay, seconds.
    [[nodiscard]] float getDuration() const { return static_cast<float>(frames_.size()) * delayPerFrame_; }
    /// When set, the sprite shows its former picture again once the animation stops.
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    [[nodiscard]] bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }

private:
    Animation() = default;

    std::vector<RefPtr<SpriteFrame>> frames_;
    float delayPerFrame_ = 0;
    bool restoreOriginalFrame_ = false;
};

}  // namespace engine
