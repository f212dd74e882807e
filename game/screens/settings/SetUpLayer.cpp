#include "screens/settings/SetUpLayer.h"

#include "engine/scene/Node.h"

SetUpLayer* SetUpLayer::create() { return engine::createNode<SetUpLayer>(); }

bool SetUpLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void SetUpLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}
