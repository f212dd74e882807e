#pragma once

#include "engine/scene/Node.h"

namespace engine {

/// Root of a scene graph, as large as the design area.
class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

}  // namespace engine
