#include "screens/settings/SetUpLayer.h"

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListener.h"

SetUpLayer* SetUpLayer::create() { return engine::createNode<SetUpLayer>(); }

bool SetUpLayer::init() {
    if (!SceneLayer::init()) return false;
    setPosition(0, 0);
    return true;
}

void SetUpLayer::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchMoved = [](engine::Touch*, engine::Event*) {};
    listener->onTouchEnded = [](engine::Touch*, engine::Event*) {};
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
}
