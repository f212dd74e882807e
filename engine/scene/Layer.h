#pragma once

#include "engine/scene/Node.h"

namespace engine {

/// Plain node as large as the design area, or the visible area where that is taller; the base
/// of screens. Its anchor is its origin.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
};

}  // namespace engine
