#include "app/AppDelegate.h"

#include <memory>

#include "app/Public_universal.h"
#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/base/Logger.h"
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
    DataHandle* data = DataHandle::getInstance();
    data->checkLostPreferences();
    if (!data->isStoreAvailable()) {
        engine::warn("AppDelegate: the preferences store is unavailable, so whether this is the first start is not "
                     "known; the Home screen opens and nothing of a first start runs");
        director->runWithScene(Home::createScene());
    } else if (bridge->getFirstOpen()) {
        // The flag and the language file in one commit: a kill leaves both or neither, so a
        // later start never goes on without the file. A first start speaks the device's
        // language; later the settings choose.
        {
            CommitScope commit;
            bridge->setFirstOpen(false);
            data->copyLanguageFile(SetLanguageLayer::getDeviceLanguage());
        }
        director->runWithScene(WelcomePage::createScene());
    } else {
        data->repairLanguageFile();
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
