#pragma once

#include <string>

#include "engine/base/Geometry.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

/// Words put on a picture or into a box as a label, in the current language: pictures that
/// every language shares carry no words of their own.
class Caption {
public:
    /// Name of every caption label, so that a screen can find its captions again.
    static constexpr const char* kName = "caption";

    /// The font that covers language `language`'s script: the Chinese face for 0, the Latin
    /// and Cyrillic one for every other.
    static std::string fontFor(int language);
    /// A label of the text `key` in the current language, centred on `centre` of `parent`
    /// (its own coordinates) and shrunk to fit `box`; null (logged) when it cannot be made.
    static engine::Label* add(const std::string& key, engine::Node* parent, engine::Vec2 centre, engine::Size box,
                              float fontSize, engine::Color4B color, int z = 5);
    /// Shrinks `label` (never enlarges it) until its text lies within `box`, design units.
    static void fit(engine::Label* label, engine::Size box);
};
