/*
 * Plays Public_Desktop's rewarded videos and interstitials on a test stage and checks when they
 * end, whether taps get through to the game meanwhile, and which reward events are sent. The
 * fixture puts a touch-counting layer into the running scene and records both reward events, so
 * the tests judge the bridge by gameTouches, heard and its own state queries. Time moves on
 * through stage.seconds and stage.frames, which lets a test stop just before an advertisement's
 * end and then step over it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventCustom.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

// The tests compare heard with this whole list, so a payment means both events, once each and in
// this order.
const std::vector<std::string> kRewardEvents = {"_GADRewardBasedVideoAd_ReopenBox_Callback",
                                                "_GADRewardBasedVideoAd_PopWindow_Callback"};

// A running scene with one full-screen layer that counts the touches reaching it, and a record
// of the reward events.
class DesktopBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        stage.run(engine::Scene::create());
        auto* layer = engine::Layer::create();
        engine::Director::getInstance()->getRunningScene()->addChild(layer);
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            // Zero after a tap therefore means that the advertisement kept the touch from getting
            // this far.
            ++gameTouches;
            return true;
        };
        auto& events = engine::Director::getInstance()->getEventDispatcher();
        events.addEventListenerWithSceneGraphPriority(listener, layer);
        for (const std::string& name : kRewardEvents) {
            events.addCustomEventListener(name, [this, name](engine::EventCustom*) { heard.push_back(name); });
        }
    }

    // Declared before the bridge, so the stage is built first and destroyed last.
    testing_support::Stage stage;
    Public_Desktop bridge;
    std::vector<std::string> heard;
    int gameTouches = 0;
};

TEST_F(DesktopBridgeTest, ARewardedVideoCoversTheGameForItsSecondsThenPaysOnce) {
    bridge.showRewardBasedVideoAd(true);
    EXPECT_TRUE(bridge.isVideoPlaying());
    bridge.showRewardBasedVideoAd(false);  // a second one while playing is ignored
    stage.tap({384, 683});
    EXPECT_EQ(gameTouches, 0);

    // Stops half a second short of the end, where nothing may be paid yet; the 0.6 seconds that
    // follow pass the end by 0.1.
    stage.seconds(Public_Desktop::kVideoSeconds - 0.5f);
    EXPECT_TRUE(heard.empty());
    stage.seconds(0.6f);
    EXPECT_EQ(heard, kRewardEvents);
    EXPECT_FALSE(bridge.isVideoPlaying());

    // Another full video length goes by, so a late payment from the ignored second call would show
    // up here.
    stage.seconds(Public_Desktop::kVideoSeconds + 1);
    EXPECT_EQ(heard, kRewardEvents);
    stage.tap({384, 683});
    EXPECT_EQ(gameTouches, 1);
}

TEST_F(DesktopBridgeTest, FinishingEarlyPaysAtOnceAndOnlyAPlayingVideoCanFinish) {
    EXPECT_FALSE(bridge.finishVideo());
    bridge.showRewardBasedVideoAd(false);
    EXPECT_TRUE(bridge.finishVideo());
    EXPECT_EQ(heard, kRewardEvents);
    EXPECT_FALSE(bridge.finishVideo());
    // Runs past the moment when the video would have ended by itself: finishing early must also
    // cancel that timed payment.
    stage.seconds(Public_Desktop::kVideoSeconds + 1);
    EXPECT_EQ(heard, kRewardEvents);
}

TEST_F(DesktopBridgeTest, AnInterstitialCoversTheGameForItsSecondsThenClosesWithoutAReward) {
    bridge.showInterstitialAd();
    EXPECT_TRUE(bridge.isInterstitialShowing());
    EXPECT_FALSE(bridge.isVideoPlaying());
    // An interstitial does not count as a playing video, so finishing cannot turn it into a
    // reward.
    EXPECT_FALSE(bridge.finishVideo());
    stage.tap({384, 683});
    EXPECT_EQ(gameTouches, 0);

    stage.seconds(Public_Desktop::kInterstitialSeconds - 0.5f);
    EXPECT_TRUE(bridge.isInterstitialShowing());
    stage.seconds(0.6f);
    EXPECT_FALSE(bridge.isInterstitialShowing());
    EXPECT_TRUE(heard.empty());
    stage.tap({384, 683});
    EXPECT_EQ(gameTouches, 1);

    // The one readiness switch holds back interstitials as well as videos.
    bridge.setAdReady(false);
    bridge.showInterstitialAd();
    EXPECT_FALSE(bridge.isInterstitialShowing());
}

TEST_F(DesktopBridgeTest, NoVideoPlaysWhenNoneIsReady) {
    bridge.setAdReady(false);
    EXPECT_FALSE(bridge.isInterstitialAdReady());
    bridge.showRewardBasedVideoAd(true);
    EXPECT_FALSE(bridge.isVideoPlaying());
    EXPECT_TRUE(stage.logged("desktop: no video advertisement is ready"));
    // Waits out a video's length, because a refused video must not pay later either.
    stage.seconds(Public_Desktop::kVideoSeconds + 1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(DesktopBridgeTest, AVideoLostWithItsSceneDoesNotBlockTheNextOne) {
    bridge.showRewardBasedVideoAd(false);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    stage.frames(1);
    EXPECT_FALSE(bridge.isVideoPlaying());
    bridge.showRewardBasedVideoAd(false);
    EXPECT_TRUE(bridge.isVideoPlaying());
    // The lost video pays nothing: heard ends up with a single set of events, which belongs to the
    // second video.
    stage.seconds(Public_Desktop::kVideoSeconds + 0.1f);
    EXPECT_EQ(heard, kRewardEvents);
}

}  // namespace
