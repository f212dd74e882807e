#pragma once

#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
}  // namespace engine

/// Numbers drawn as a row of digit pictures cut from a strip that holds 0 to 9 side by side.
class DigitRow {
public:
    /// The decimal digits of `amount` (a single 0 for 0; a negative amount is logged and drawn
    /// as 0), cells of `cellWidth` × `cellHeight` from `strip` (digit d at x = d · cellWidth),
    /// centred on `centreX` (the first starts at centreX − (cellWidth · digits) / 2, halved on
    /// the integer) at height `y`, added to `parent` with the z-order. Returns the sprites, most
    /// significant first; none when the strip cannot be loaded.
    static std::vector<engine::Sprite*> add(long long amount, const std::string& strip, int cellWidth, int cellHeight,
                                            int centreX, float y, int z, engine::Node* parent);
    /// Removes every sprite from its parent and clears the list.
    static void remove(std::vector<engine::Sprite*>& sprites);
};
