#pragma once

#include <jni.h>

#include "app/Public_universal.h"

/// The bridge on Android: each operation calls a method of the Java activity through JNI. On
/// every call the activity is fetched afresh from the activity class's static "getJavaActivity"
/// and the method is looked up by name and signature on the activity's class; no JNI reference
/// outlives a call. Without a Java VM, activity or method the operation logs as below and
/// answers no network, no advertisement ready, or does nothing. Main thread only.
class Public_Android : public Public_universal {
public:
    /// The Java activity class, slash-separated.
    static constexpr const char* kActivityClass = "com/whirligo/game/AppActivity";

    /// Binds the activity class's native "sendNotifiByAndroid" "()V" to sendNotifiByAndroid;
    /// false (logged) when the class does not declare it. Called from JNI_OnLoad.
    static bool registerNatives(JNIEnv* env);

    Public_Android() = default;

    /// "isNetworkConnected" "()Z"; a missing method logs "不存在".
    bool connectedToNetwork() override;
    void initAdData() override {}
    void showInterstitialAd() override { showRewardBasedVideoAd(false); }
    /// "playVungleAD" "(Z)V" with the flag.
    void showRewardBasedVideoAd(bool reopenBox) override;
    bool isInterstitialAdReady() override { return isRewardBasedVideoAdReady(); }
    /// "isVungleAdPlayable" "()Z".
    bool isRewardBasedVideoAdReady() override;
    void createAndLoadInterstitial() override { createAndLoadRewardBasedVideo(); }
    /// "loadVungleAD" "()V".
    void createAndLoadRewardBasedVideo() override;
    /// Not asked of Java.
    bool isWXAppInstalled() override { return false; }
    /// "openWIFISwitch" "()V"; always answers false.
    bool openWIFISwitch() override;

    /// "singleShareSINA", "singleShareWEIXIN", "singleShareWEIXIN_CIRCLE", each "()V".
    void singleShareSINA();
    void singleShareWEIXIN();
    void singleShareWEIXIN_CIRCLE();
};
