/*
 * Keeps frames in a hash map from name to counted reference, so replacing or erasing an entry
 * gives up the cache's hold on that frame.
 */
#include "engine/render/SpriteFrameCache.h"

namespace engine {

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    // A null frame leaves an existing entry untouched.
    if (!frame || name.empty()) return;
    frames_[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    return it != frames_.end() ? it->second.get() : nullptr;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { frames_.erase(name); }

void SpriteFrameCache::removeSpriteFrames() { frames_.clear(); }

}  // namespace engine
