#pragma once

#include <string>

/// The bridge to the platform around the game: network state, video advertisements, sharing,
/// the Wi-Fi settings. The base answers "nothing available"; each platform overrides.
class Public_universal {
public:
    /// The bridge of this build's platform, created on first use.
    static Public_universal* getInstance();
    virtual ~Public_universal() = default;

    virtual bool connectedToNetwork();
    virtual void setIOSAppController(void* controller);
    virtual void* getIOSAppController();
    virtual void initAdData();
    virtual void showInterstitialAd();
    /// `reopenBox` is true for the rewarded re-open of a box.
    virtual void showRewardBasedVideoAd(bool reopenBox);
    virtual bool isInterstitialAdReady();
    virtual bool isRewardBasedVideoAdReady();
    virtual void createAndLoadInterstitial();
    virtual void createAndLoadRewardBasedVideo();
    virtual bool isWXAppInstalled();
    virtual bool openWIFISwitch();

    /// Path prefix of the current language's pictures; empty when unknown.
    std::string getRootPath();
    /// "AppFirstOpen": true until cleared.
    void setFirstOpen(bool firstOpen);
    bool getFirstOpen();
    /// "isBoxOpen": the little gift box may be offered.
    void setIsBoxOpen(bool open);
    bool getIsBoxOpen();

protected:
    Public_universal() = default;

private:
    void* appController = nullptr;
};

/// The end of a rewarded video: posts the box re-open event, then the pop-window event.
void sendNotifiByAndroid();
