#pragma once

#include <string>
#include <typeinfo>

namespace engine {

class Node;

/// The scene graph as JSON, for scripted runs and tests: one object per node, children in
/// draw order. Keys: kind, name, tag, z, position, world (the anchor point in design
/// coordinates), anchor, size, scale, rotation, visible, opacity, color, and where they apply
/// texture, rect, text, font, percent, actions (each with kind, tag and speed when it has one)
/// and children.
class SceneDump {
public:
    [[nodiscard]] static std::string toJson(Node& root);
    /// The class name of an object without its namespace ("Sprite", "Home").
    [[nodiscard]] static std::string kindOf(const std::type_info& type);
};

}  // namespace engine
