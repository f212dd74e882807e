#pragma once

#include <string>

/// The bridge to the platform around the game: network state, video advertisements, sharing,
/// the Wi-Fi settings. The base answers "nothing available"; each platform overrides. It also
/// keeps two flags in the preferences store and knows the folder of the current language's
/// pictures.
class Public_universal {
public:
    /// The bridge of this build's platform (Public_Android on Android, Public_Desktop elsewhere),
    /// created on first use and kept for the life of the process.
    static Public_universal* getInstance();

    virtual bool connectedToNetwork();
    /// Stores an opaque pointer; nothing on Android or the desktop uses it.
    virtual void setIOSAppController(void* controller);
    virtual void* getIOSAppController();
    virtual void initAdData();
    /// Plays a video with the flag false.
    virtual void showInterstitialAd();
    /// `reopenBox` is true for the rewarded re-open of a box, false otherwise.
    virtual void showRewardBasedVideoAd(bool reopenBox);
    virtual bool isInterstitialAdReady();
    virtual bool isRewardBasedVideoAdReady();
    virtual void createAndLoadInterstitial();
    virtual void createAndLoadRewardBasedVideo();
    virtual bool isWXAppInstalled();
    virtual bool openWIFISwitch();
    // Declared after the operations so that they keep their slots 0 to 11.
    virtual ~Public_universal() = default;

    /// Path prefix of the current language's pictures ("LanguageArr" at "CurLanguage" of the
    /// writable Language.plist); empty when the file, either key or the entry is missing.
    std::string getRootPath();
    /// "AppFirstOpen": true until cleared; false while the store cannot be read, as nothing of a
    /// first start may run on a guess. Stored through DataHandle's commit.
    void setFirstOpen(bool firstOpen);
    bool getFirstOpen();
    /// "isBoxOpen": the little gift box may be offered; true by default. Stored through DataHandle.
    void setIsBoxOpen(bool open);
    bool getIsBoxOpen();

protected:
    Public_universal() = default;

private:
    void* appController = nullptr;
};

/// The end of a rewarded video (the Java part's native call-back, or the desktop's stand-in
/// video): logs, then posts "_GADRewardBasedVideoAd_ReopenBox_Callback" and then
/// "_GADRewardBasedVideoAd_PopWindow_Callback", synchronously. Main thread only.
void sendNotifiByAndroid();
