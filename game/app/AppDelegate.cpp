#include "app/AppDelegate.h"

#include <memory>

#include "app/Public_universal.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "home/Home.h"
#include "screens/language/SetLanguageLayer.h"
#include "screens/welcome/WelcomePage.h"

AppDelegate::GLContextAttrs AppDelegate::initGLContextAttrs() { return {8, 8, 8, 8, 24, 8}; }

bool AppDelegate::applicationDidFinishLaunching() {
    auto* director = engine::Director::getInstance();
    if (!director->getView()) {
        director->setView(std::make_unique<engine::View>("Whirligo", engine::Size(768, 1366)));
    }
    director->setAnimationInterval(1.0f / 60);
    director->getView()->setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    auto& files = director->getFileUtils();
    files.addSearchPath("res/");
    files.addSearchPath("fonts/");

    Public_universal* bridge = Public_universal::getInstance();
    DataHandle::getInstance()->checkLostPreferences();
    if (bridge->getFirstOpen()) {
        // Cleared before anything else, so the welcome pages show once even if the rest fails.
        bridge->setFirstOpen(false);
        const std::string bytes = files.getDataFromFile("Language.plist");
        files.writeDataToFile(bytes, files.getWritablePath() + "Language.plist");
        // A first start speaks the device's language; later the settings choose.
        SetLanguageLayer::setLanguage(SetLanguageLayer::getDeviceLanguage());
        director->runWithScene(WelcomePage::createScene());
    } else {
        director->runWithScene(Home::createScene());
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    auto* director = engine::Director::getInstance();
    director->stopAnimation();
    // The phone may end a background app without warning; its data should then sit in the
    // database file alone, which is all that a backup copies, and its last lines in the log.
    DataHandle::getInstance()->checkpointStore();
    director->logger().flush();
}

void AppDelegate::applicationWillTerminate() {
    DataHandle::getInstance()->checkpointStore();
    engine::Director::getInstance()->logger().flush();
}

void AppDelegate::applicationWillEnterForeground() {
    auto* director = engine::Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher().dispatchCustomEvent("_THE_GAME_RETURN_FOREGROUND");
}
