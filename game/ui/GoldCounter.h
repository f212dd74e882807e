#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class Node;
class Sprite;
}  // namespace engine

/// The gold counter that the Home screen and the upgrade screen draw: a coin icon and one
/// picture per token of the amount in unit notation, cut from the digit and unit strips and
/// centred on x 384.
class GoldCounter {
public:
    /// Removes the sprites of the last drawing from their parent and draws `gold` at height `y`
    /// on `parent` with z-order 2, coin icon first; `sprites` gets the new ones.
    static void draw(std::vector<engine::Sprite*>& sprites, std::int64_t gold, float y, engine::Node* parent);
};
