#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace homescreen {

/// Direct children of `parent` that are of type T, in draw order.
template <typename T>
std::vector<T*> childrenOf(const engine::Node* parent) {
    std::vector<T*> found;
    for (engine::Node* child : parent->getChildren())
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

/// Sprites directly on `parent` drawn from `file`.
inline std::vector<engine::Sprite*> spritesFrom(const engine::Node* parent, const std::string& file) {
    std::vector<engine::Sprite*> found;
    for (engine::Sprite* sprite : childrenOf<engine::Sprite>(parent))
        if (sprite->getFileName().find(file) != std::string::npos) found.push_back(sprite);
    return found;
}

}  // namespace homescreen
