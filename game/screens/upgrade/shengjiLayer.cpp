#include "screens/upgrade/shengjiLayer.h"

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"

shengjiLayer* shengjiLayer::create() { return engine::createNode<shengjiLayer>(); }

bool shengjiLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void shengjiLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}
