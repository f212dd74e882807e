#pragma once

#include "app/Public_universal.h"

/// The desktop stand-in for the phone's Java part: network and advertisement readiness are
/// settings (both on by default); a rewarded video is a countdown of kVideoSeconds shown over
/// the running scene, swallowing every touch, after which the reward call-back
/// (sendNotifiByAndroid) runs on the main thread; an interstitial covers the scene the same way
/// for kInterstitialSeconds and closes by itself without a reward; a share is logged and shown as
/// a short notice at the top of the running scene; the Wi-Fi settings are only logged.
class Public_Desktop : public Public_universal {
public:
    /// Seconds a stand-in video lasts.
    static constexpr float kVideoSeconds = 3.0f;
    /// Tag of the countdown overlay in the running scene.
    static constexpr int kVideoOverlayTag = 0x5644;  // "VD"
    /// Tag of the share notice in the running scene, and the seconds it stays.
    static constexpr int kShareNoticeTag = 0x5348;  // "SH"
    static constexpr float kShareNoticeSeconds = 2.0f;
    /// Seconds a stand-in interstitial stays.
    static constexpr float kInterstitialSeconds = 2.0f;
    /// Tag of the interstitial overlay in the running scene.
    static constexpr int kInterstitialOverlayTag = 0x4953;  // "IS"

    bool connectedToNetwork() override { return network_; }
    /// Shows the interstitial overlay; nothing (logged) when none is ready, one already shows or
    /// no scene is running.
    void showInterstitialAd() override;
    /// Starts the countdown; nothing (logged) when no video is ready, one is already playing or
    /// no scene is running.
    void showRewardBasedVideoAd(bool reopenBox) override;
    bool isInterstitialAdReady() override { return isRewardBasedVideoAdReady(); }
    bool isRewardBasedVideoAdReady() override { return adReady_; }
    void createAndLoadInterstitial() override { createAndLoadRewardBasedVideo(); }
    void createAndLoadRewardBasedVideo() override;
    /// Logged; answers false like the phone.
    bool openWIFISwitch() override;
    void singleShareSINA();
    void singleShareWEIXIN();
    void singleShareWEIXIN_CIRCLE();

    void setNetwork(bool on) { network_ = on; }
    void setAdReady(bool ready) { adReady_ = ready; }
    /// Ends the video now (as if watched to the end); false when none is playing.
    bool finishVideo();
    /// True while the countdown overlay stands in the running scene.
    [[nodiscard]] bool isVideoPlaying() const;
    /// True while the interstitial overlay stands in the running scene.
    [[nodiscard]] bool isInterstitialShowing() const;

private:
    bool network_ = true;
    bool adReady_ = true;
};
