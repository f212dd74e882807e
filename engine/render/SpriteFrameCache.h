#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

/// Sprite frames kept by name; the cache holds a reference to each.
class SpriteFrameCache {
public:
    SpriteFrameCache() = default;
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    /// Keeps `frame` under `name`, replacing a frame of the same name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// Null when no frame has that name.
    [[nodiscard]] SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    [[nodiscard]] bool isSpriteFrameCached(const std::string& name) const { return frames_.count(name) > 0; }
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();
    [[nodiscard]] std::size_t size() const { return frames_.size(); }

private:
    std::unordered_map<std::string, RefPtr<SpriteFrame>> frames_;
};

}  // namespace engine
