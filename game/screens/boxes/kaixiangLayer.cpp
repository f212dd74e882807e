#include "screens/boxes/kaixiangLayer.h"

#include "engine/scene/Node.h"

kaixiangLayer* kaixiangLayer::create() { return engine::createNode<kaixiangLayer>(); }

bool kaixiangLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void kaixiangLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}
