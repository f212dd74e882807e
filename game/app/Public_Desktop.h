#pragma once

#include "app/Public_universal.h"

/// The desktop stand-in for the phone's Java part: network and advertisement readiness are
/// settings (both on by default), a rewarded video is a short countdown shown over the running
/// scene, after which the reward call-back runs; sharing and Wi-Fi are only logged.
class Public_Desktop : public Public_universal {
public:
    /// Seconds a stand-in video lasts.
    static constexpr float kVideoSeconds = 3.0f;

    bool connectedToNetwork() override { return network_; }
    void showInterstitialAd() override { showRewardBasedVideoAd(false); }
    void showRewardBasedVideoAd(bool reopenBox) override;
    bool isInterstitialAdReady() override { return isRewardBasedVideoAdReady(); }
    bool isRewardBasedVideoAdReady() override { return adReady_; }
    void createAndLoadInterstitial() override { createAndLoadRewardBasedVideo(); }
    void createAndLoadRewardBasedVideo() override;
    bool openWIFISwitch() override;
    void singleShareSINA();
    void singleShareWEIXIN();
    void singleShareWEIXIN_CIRCLE();

    void setNetwork(bool on) { network_ = on; }
    void setAdReady(bool ready) { adReady_ = ready; }
    /// Ends the video now (as if watched to the end); false when none is playing.
    bool finishVideo();
    [[nodiscard]] bool isVideoPlaying() const { return videoPlaying_; }

private:
    bool network_ = true;
    bool adReady_ = true;
    bool videoPlaying_ = false;
};
