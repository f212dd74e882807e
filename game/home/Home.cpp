#include "home/Home.h"

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "ui/QuickC.h"

Home* Home::create() { return engine::createNode<Home>(); }

engine::Scene* Home::createScene() {
    auto* scene = engine::Scene::create();
    if (auto* layer = create()) scene->addChild(layer);
    return scene;
}

bool Home::init() {
    if (!SceneLayer::init()) return false;
    engine::log("WritablePath:%s", engine::Director::getInstance()->getFileUtils().getWritablePath().c_str());
    return true;
}

void Home::onEnter() {
    SceneLayer::onEnter();
    std::string spinnerId = DataHandle::getInstance()->getCurrentSpinnerId();
    if (spinnerId.empty()) spinnerId = "10001";
    setNewMainSpinner(spinnerId);
    addTouchLayer();
}

void Home::onEnterTransitionDidFinish() { SceneLayer::onEnterTransitionDidFinish(); }

void Home::onExitTransitionDidStart() {
    SceneLayer::onExitTransitionDidStart();
    unscheduleAllCallbacks();
}

void Home::onExit() {
    SceneLayer::onExit();
    engine::log("退出游戏");
}

void Home::resetSpinnerState() {
    if (!mainSpinner) return;
    mainSpinner->stopAllActions();
    swipeSpeeds.clear();
    spinActions.clear();
}

void Home::setNewMainSpinner(const std::string& spinnerId) {
    resetSpinnerState();
    const std::string picture = DataHandle::getInstance()->getSpinnerInfoFromPlist(spinnerId, "SpinnerPrefer").asString();
    if (mainSpinner) {
        mainSpinner->setTexture(picture);
    } else {
        mainSpinner = QuickC::addSprite(picture, 384, visibleSize.height / 2, 3, this);
    }
    if (!mainSpinner) return;
    mainSpinner->setTag(engine::Value(spinnerId).asInt() - 10001);
    mainSpinner->setName(spinnerId);
    DataHandle::getInstance()->setCurrentSpinnerId(spinnerId);
}
