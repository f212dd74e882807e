#pragma once

#include <string>

namespace engine {
class Label;
class Node;
class Sprite;
}  // namespace engine

/// One-call helpers that build a screen's nodes and add them to a parent.
class QuickC {
public:
    /// A sprite from a picture file (an empty sprite for an empty name) at (x, y), added to
    /// the parent with the z-order; null when the picture cannot be loaded.
    static engine::Sprite* addSprite(const std::string& file, float x, float y, int z, engine::Node* parent);
    /// A black, left- and top-aligned TrueType label at (x, y); null (with a log line) when the
    /// label cannot be made.
    static engine::Label* addLabelTTF(const std::string& text, float x, float y, engine::Node* parent, int fontSize,
                                      int z, const std::string& fontFile);
};
