#include "screens/upgrade/shengjiLayer.h"

#include "engine/scene/Node.h"

shengjiLayer* shengjiLayer::create() { return engine::createNode<shengjiLayer>(); }

bool shengjiLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void shengjiLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}
