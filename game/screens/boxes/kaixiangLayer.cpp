#include "screens/boxes/kaixiangLayer.h"

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"

kaixiangLayer* kaixiangLayer::create() { return engine::createNode<kaixiangLayer>(); }

bool kaixiangLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void kaixiangLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}
