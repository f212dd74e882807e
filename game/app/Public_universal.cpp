/*
 * Chooses the platform's bridge at build time and gives it a base whose operations do nothing or
 * answer false. The language folder and the two flags go through DataHandle, so the base itself
 * holds only the controller pointer. The end of a rewarded video comes in through the free
 * function sendNotifiByAndroid, which passes it on as two engine events.
 */
#include "app/Public_universal.h"

#if defined(__ANDROID__)
#include "app/Public_Android.h"
#else
#include "app/Public_Desktop.h"
#endif
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

Public_universal* Public_universal::getInstance() {
#if defined(__ANDROID__)
    static Public_universal* instance = new Public_Android();
#else
    static Public_universal* instance = new Public_Desktop();
#endif
    return instance;
}

bool Public_universal::connectedToNetwork() { return false; }
void Public_universal::setIOSAppController(void* controller) { appController = controller; }
void* Public_universal::getIOSAppController() { return appController; }
// The desktop bridge does not override this one, nor isWXAppInstalled, so these bodies are what it
// runs.
void Public_universal::initAdData() {}
void Public_universal::showInterstitialAd() {}
void Public_universal::showRewardBasedVideoAd(bool) {}
bool Public_universal::isInterstitialAdReady() { return false; }
bool Public_universal::isRewardBasedVideoAdReady() { return false; }
void Public_universal::createAndLoadInterstitial() {}
void Public_universal::createAndLoadRewardBasedVideo() {}
bool Public_universal::isWXAppInstalled() { return false; }
bool Public_universal::openWIFISwitch() { return false; }

std::string Public_universal::getRootPath() {
    auto& files = engine::Director::getInstance()->getFileUtils();
    // Serves the log line alone; the table comes from DataHandle.
    const std::string path = files.getWritablePath() + "Language.plist";
    engine::log("缓存路径%s", path.c_str());
    const engine::ValueMap dict = DataHandle::getInstance()->getLanguageTable();
    auto index = dict.find("CurLanguage");
    // The type is tested as well as the key, so an index stored as text gives no folder.
    if (index == dict.end() || index->second.getType() != engine::Value::Type::Integer) return "";
    const int current = index->second.asInt();
    engine::log("languageindex::%d", current);
    auto folders = dict.find("LanguageArr");
    if (folders == dict.end() || folders->second.getType() != engine::Value::Type::Vector) return "";
    const engine::ValueVector& list = folders->second.asValueVector();
    // An index outside the list means no folder, like a missing file.
    if (current < 0 || static_cast<std::size_t>(current) >= list.size()) return "";
    const std::string root = list[static_cast<std::size_t>(current)].asString();
    engine::log("当前语言路径：%s", root.c_str());
    return root;
}

void Public_universal::setFirstOpen(bool firstOpen) { DataHandle::getInstance()->setStoredFlag("AppFirstOpen", firstOpen); }

bool Public_universal::getFirstOpen() {
    DataHandle* data = DataHandle::getInstance();
    // A store that cannot be read does not know; nothing of a first start may run on a guess.
    if (!data->isStoreAvailable()) return false;
    return data->getStoredFlag("AppFirstOpen", true);
}

void Public_universal::setIsBoxOpen(bool open) { DataHandle::getInstance()->setStoredFlag("isBoxOpen", open); }

// Makes no check of the store first, unlike getFirstOpen; true is the default passed for a flag
// never written.
bool Public_universal::getIsBoxOpen() { return DataHandle::getInstance()->getStoredFlag("isBoxOpen", true); }

void sendNotifiByAndroid() {
    engine::log("安卓奖励视频回调");
    auto& events = engine::Director::getInstance()->getEventDispatcher();
    // Neither event says what the video was for: the reopenBox flag is not carried here, so
    // listeners of both events hear of each finished video, the box event first.
    events.dispatchCustomEvent("_GADRewardBasedVideoAd_ReopenBox_Callback");
    events.dispatchCustomEvent("_GADRewardBasedVideoAd_PopWindow_Callback");
}
