#include "screens/shop/shangchengLayer.h"

#include "engine/scene/Node.h"

shangchengLayer* shangchengLayer::create() { return engine::createNode<shangchengLayer>(); }

bool shangchengLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void shangchengLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}
