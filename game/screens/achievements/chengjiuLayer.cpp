#include "screens/achievements/chengjiuLayer.h"

#include "engine/scene/Node.h"

chengjiuLayer* chengjiuLayer::create() { return engine::createNode<chengjiuLayer>(); }

bool chengjiuLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void chengjiuLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    takeAllTouches();
}
