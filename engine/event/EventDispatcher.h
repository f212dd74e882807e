#pragma once

namespace engine {

class Node;

class EventDispatcher {
public:
    void removeEventListenersForTarget(const Node*) {}
};

}  // namespace engine
