#include "screens/welcome/WelcomePage.h"

#include "engine/base/Director.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"

WelcomePage* WelcomePage::create() { return engine::createNode<WelcomePage>(); }

engine::Scene* WelcomePage::createScene() {
    auto* scene = engine::Scene::create();
    if (auto* layer = create()) scene->addChild(layer);
    return scene;
}

void WelcomePage::onEnterTransitionDidFinish() {
    SceneLayer::onEnterTransitionDidFinish();
    engine::Director::getInstance()->replaceScene(Home::createScene());
}
