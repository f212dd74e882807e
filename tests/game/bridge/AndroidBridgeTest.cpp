/*
 * Exercises the Android bridge against a Java activity that runs in a real VM and notes down the
 * calls it receives. Calls from C++ are checked by that transcript, the returned answer and the
 * log, first with a healthy activity and then with a method, the activity or the VM absent, or
 * with Java throwing. The way back is covered by the reward callback, which turns one call into
 * two engine events. Further tests look at threads and at the JNI helper's lookups.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "JavaActivity.h"
#include "app/Public_Android.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/jni/JniHelper.h"
#include "support/Stage.h"

namespace {

using bridge_test::JavaActivity;

class AndroidBridgeTest : public ::testing::Test {
protected:
    // Switches and the transcript live on the Java side and outlast a test, so they are reset
    // before each one.
    void SetUp() override {
        env = JavaActivity::env();
        JavaActivity::reset();
    }
    void TearDown() override {
        // With an exception pending, JNI permits only a few functions, so one left behind would
        // upset whichever test runs next.
        EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
        JavaActivity::env();  // hands the VM back to the bridge if a test took it away
    }

    // Compares whole lines, so a message that merely contains the text is not counted.
    [[nodiscard]] long logCount(const std::string& line) const {
        return std::count(stage.logLines().begin(), stage.logLines().end(), line);
    }

    testing_support::Stage stage;
    JNIEnv* env = nullptr;
    Public_Android bridge;
};

// The common bool result lets actions and queries run through one loop; actions return a plain
// false.
struct Operation {
    const char* name;
    std::function<bool(Public_Android&)> run;
};

// Every operation that reaches Java, with what it answers (false for the actions).
const std::vector<Operation>& javaOperations() {
    // The failure tests expect one log line per entry and take the number from this list, so an
    // operation that does not reach Java must stay out of it.
    static const std::vector<Operation> all = {
        {"connectedToNetwork", [](Public_Android& b) { return b.connectedToNetwork(); }},
        {"showRewardBasedVideoAd", [](Public_Android& b) { b.showRewardBasedVideoAd(true); return false; }},
        {"showInterstitialAd", [](Public_Android& b) { b.showInterstitialAd(); return false; }},
        {"isRewardBasedVideoAdReady", [](Public_Android& b) { return b.isRewardBasedVideoAdReady(); }},
        {"isInterstitialAdReady", [](Public_Android& b) { return b.isInterstitialAdReady(); }},
        {"createAndLoadRewardBasedVideo", [](Public_Android& b) { b.createAndLoadRewardBasedVideo(); return false; }},
        {"createAndLoadInterstitial", [](Public_Android& b) { b.createAndLoadInterstitial(); return false; }},
        {"openWIFISwitch", [](Public_Android& b) { return b.openWIFISwitch(); }},
        {"singleShareSINA", [](Public_Android& b) { b.singleShareSINA(); return false; }},
        {"singleShareWEIXIN", [](Public_Android& b) { b.singleShareWEIXIN(); return false; }},
        {"singleShareWEIXIN_CIRCLE", [](Public_Android& b) { b.singleShareWEIXIN_CIRCLE(); return false; }},
    };
    return all;
}

TEST_F(AndroidBridgeTest, EveryActionReachesItsJavaMethodWithItsArgument) {
    struct Case {
        const char* name;
        std::function<bool(Public_Android&)> run;
        // The exact transcript, in order. The activity is fetched anew for each operation, which
        // is why getJavaActivity leads wherever Java is reached.
        const char* javaCalls;
    };
    // Several operations share a Java method: an interstitial is playVungleAD(false), and both
    // loads call loadVungleAD. The last two entries expect an empty transcript because they are
    // answered without Java.
    const Case cases[] = {
        {"showRewardBasedVideoAd(true)", [](Public_Android& b) { b.showRewardBasedVideoAd(true); return false; },
         "getJavaActivity();playVungleAD(true);"},
        {"showRewardBasedVideoAd(false)", [](Public_Android& b) { b.showRewardBasedVideoAd(false); return false; },
         "getJavaActivity();playVungleAD(false);"},
        {"showInterstitialAd", [](Public_Android& b) { b.showInterstitialAd(); return false; },
         "getJavaActivity();playVungleAD(false);"},
        {"createAndLoadRewardBasedVideo", [](Public_Android& b) { b.createAndLoadRewardBasedVideo(); return false; },
         "getJavaActivity();loadVungleAD();"},
        {"createAndLoadInterstitial", [](Public_Android& b) { b.createAndLoadInterstitial(); return false; },
         "getJavaActivity();loadVungleAD();"},
        {"openWIFISwitch", [](Public_Android& b) { return b.openWIFISwitch(); }, "getJavaActivity();openWIFISwitch();"},
        {"singleShareSINA", [](Public_Android& b) { b.singleShareSINA(); return false; },
         "getJavaActivity();singleShareSINA();"},
        {"singleShareWEIXIN", [](Public_Android& b) { b.singleShareWEIXIN(); return false; },
         "getJavaActivity();singleShareWEIXIN();"},
        {"singleShareWEIXIN_CIRCLE", [](Public_Android& b) { b.singleShareWEIXIN_CIRCLE(); return false; },
         "getJavaActivity();singleShareWEIXIN_CIRCLE();"},
        {"initAdData", [](Public_Android& b) { b.initAdData(); return false; }, ""},
        {"isWXAppInstalled", [](Public_Android& b) { return b.isWXAppInstalled(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // openWIFISwitch answers false here too, although its Java method was reached.
        EXPECT_FALSE(c.run(bridge));
        EXPECT_EQ(JavaActivity::takeCalls(), c.javaCalls);
    }
    EXPECT_TRUE(stage.logLines().empty());
}

TEST_F(AndroidBridgeTest, QueriesAnswerWhatJavaAnswers) {
    struct Case {
        const char* name;
        std::function<bool(Public_Android&)> run;
        // Names the Java setter that flips the answer; the two readiness queries depend on the
        // same one.
        const char* javaSwitch;
        const char* javaCalls;
    };
    const Case cases[] = {
        {"connectedToNetwork", [](Public_Android& b) { return b.connectedToNetwork(); }, "setNetwork",
         "getJavaActivity();isNetworkConnected();"},
        {"isRewardBasedVideoAdReady", [](Public_Android& b) { return b.isRewardBasedVideoAdReady(); }, "setPlayable",
         "getJavaActivity();isVungleAdPlayable();"},
        {"isInterstitialAdReady", [](Public_Android& b) { return b.isInterstitialAdReady(); }, "setPlayable",
         "getJavaActivity();isVungleAdPlayable();"},
    };
    for (const Case& c : cases) {
        // Trying both values rules out an answer that is constant or left over from the previous
        // call.
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
            JavaActivity::set(c.javaSwitch, on);
            EXPECT_EQ(c.run(bridge), on);
            EXPECT_EQ(JavaActivity::takeCalls(), c.javaCalls);
        }
    }
}

TEST_F(AndroidBridgeTest, AnActivityWithoutAMethodDegradesAndOnlyTheNetworkQuerySaysSo) {
    // This activity has only some of the methods, so each lookup can fail on its own while the
    // activity itself is found.
    JavaActivity::setRunning("com/whirligo/game/NoNetworkActivity");

    EXPECT_FALSE(bridge.connectedToNetwork());
    // The text means "does not exist". The network query logs it once; the three failing
    // operations after it must leave the count at 1.
    EXPECT_EQ(logCount("不存在"), 1);
    bridge.createAndLoadRewardBasedVideo();
    bridge.singleShareSINA();
    EXPECT_FALSE(bridge.openWIFISwitch());
    EXPECT_EQ(logCount("不存在"), 1);
    EXPECT_EQ(stage.logLines().size(), 1u);
    // The methods this activity has still answer.
    EXPECT_TRUE(bridge.isRewardBasedVideoAdReady());
    bridge.showRewardBasedVideoAd(true);
    std::string sixLookups;
    // Six operations ran on this activity, so six fetches are expected; the two methods that do
    // exist here add no entries of their own.
    for (int i = 0; i < 6; ++i) sixLookups += "getJavaActivity();";
    EXPECT_EQ(JavaActivity::takeCalls(), sixLookups);
}

TEST_F(AndroidBridgeTest, WithoutAnActivityEveryOperationLogsAndAnswersFalse) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        // A null activity is still asked for through Java and leaves one entry per operation,
        // while without a VM nothing reaches Java at all.
        std::string javaCallsPerOperation;
    };
    const Case cases[] = {
        {"getJavaActivity answers null", [] { JavaActivity::setRunning(nullptr); }, "getJavaActivity();"},
        {"no Java VM", [] { engine::JniHelper::setJavaVM(nullptr); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case's arrangement, so that each failure is seen alone.
        JavaActivity::reset();
        stage.clearLog();
        c.arrange();
        std::string expectedCalls;
        for (const Operation& op : javaOperations()) {
            SCOPED_TRACE(op.name);
            EXPECT_FALSE(op.run(bridge));
            expectedCalls += c.javaCallsPerOperation;
        }
        // The VM may have been taken away by the case, so it is handed back before the transcript
        // is read.
        JavaActivity::env();
        EXPECT_EQ(JavaActivity::takeCalls(), expectedCalls);
        // The text means "not initialised successfully". Together with the total below, it proves
        // one such line per operation and no other message.
        EXPECT_EQ(logCount("没有初始化成功"), static_cast<long>(javaOperations().size()));
        EXPECT_EQ(stage.logLines().size(), javaOperations().size());
    }
}

TEST_F(AndroidBridgeTest, AJavaExceptionIsLoggedClearedAndAnswersFalse) {
    JavaActivity::set("setFailing", true);
    for (const Operation& op : javaOperations()) {
        SCOPED_TRACE(op.name);
        EXPECT_FALSE(op.run(bridge));
        // Checked after each operation, because an exception left pending by one would spoil the
        // next call into Java.
        EXPECT_FALSE(env->ExceptionCheck());
    }
    EXPECT_TRUE(stage.logged("JNI: Java exception: java.lang.IllegalStateException: activity failed in "
                             "isNetworkConnected()"));
    EXPECT_TRUE(stage.logged("JNI: Java exception: java.lang.IllegalStateException: activity failed in "
                             "playVungleAD(true)"));
    EXPECT_EQ(stage.logLines().size(), javaOperations().size());

    JavaActivity::set("setFailing", false);
    // A working query afterwards shows that the failures left no lasting state in the bridge.
    EXPECT_TRUE(bridge.connectedToNetwork());
}

TEST_F(AndroidBridgeTest, OneRewardCallBackPostsBothEventsReopenFirst) {
    // Java can call the native method only once it is bound, so finishVideo depends on this
    // registration.
    ASSERT_TRUE(Public_Android::registerNatives(env));
    struct Case {
        const char* name;
        std::function<void()> callBack;
    };
    const Case cases[] = {
        {"Java calls the native method", [] { JavaActivity::finishVideo(); }},
        {"native code calls it", [] { sendNotifiByAndroid(); }},
    };
    auto& events = engine::Director::getInstance()->getEventDispatcher();
    std::vector<std::string> heard;
    // The listeners are added in the opposite order to the one expected, so the result can only
    // come from the order of posting.
    for (const char* name : {"_GADRewardBasedVideoAd_PopWindow_Callback", "_GADRewardBasedVideoAd_ReopenBox_Callback"}) {
        // The name is captured by value since the loop variable changes, and heard by reference so
        // that both listeners write to one list.
        events.addCustomEventListener(name, [&heard, name](engine::EventCustom*) { heard.emplace_back(name); });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        stage.clearLog();
        c.callBack();
        EXPECT_EQ(heard, (std::vector<std::string>{"_GADRewardBasedVideoAd_ReopenBox_Callback",
                                                   "_GADRewardBasedVideoAd_PopWindow_Callback"}));
        // The line means "Android reward video callback"; it is logged once per call although two
        // events are posted.
        EXPECT_EQ(stage.logLines(), std::vector<std::string>{"安卓奖励视频回调"});
    }
}

TEST_F(AndroidBridgeTest, AThrowingListenerDoesNotUnwindIntoJava) {
    ASSERT_TRUE(Public_Android::registerNatives(env));
    // A C++ exception must not cross a Java frame, so it has to be caught inside the native
    // method; its text then appears in the log after the usual callback line.
    engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
        "_GADRewardBasedVideoAd_ReopenBox_Callback", [](engine::EventCustom*) { throw std::runtime_error("boom"); });
    JavaActivity::finishVideo();
    EXPECT_TRUE(stage.logged("安卓奖励视频回调: boom"));
    // Another call into Java succeeds, so the throw left the VM usable and no exception pending.
    EXPECT_TRUE(bridge.connectedToNetwork());
}

TEST_F(AndroidBridgeTest, AThreadOfItsOwnIsAttachedForTheCallAndDetachedWhenItEnds) {
    bool ready = false;
    // The worker starts unknown to the VM, and JNI needs an attached thread, so the bridge has to
    // attach it during this call.
    std::thread worker([&ready] { ready = Public_Android().isRewardBasedVideoAdReady(); });
    // Joining comes before the checks: it makes reading ready free of a race and lets the detach
    // at thread end take place.
    worker.join();
    EXPECT_TRUE(ready);
    const std::string workerName = JavaActivity::lastThread();
    EXPECT_NE(workerName, "main");
    EXPECT_FALSE(workerName.empty());
    EXPECT_FALSE(JavaActivity::isThreadAlive(workerName));
    // The counter-check: isThreadAlive can answer true, and the main thread was not detached along
    // with the worker.
    EXPECT_TRUE(JavaActivity::isThreadAlive("main"));
}

TEST_F(AndroidBridgeTest, JniLookupsOfMissingThingsLeaveNothingPending) {
    EXPECT_EQ(engine::JniHelper::findClass(env, "com/whirligo/game/NoSuchActivity"), nullptr);
    EXPECT_TRUE(stage.logged("JNI: Java exception: java.lang.NoClassDefFoundError: com/whirligo/game/NoSuchActivity"));
    EXPECT_FALSE(env->ExceptionCheck());

    stage.clearLog();
    jclass activity = engine::JniHelper::findClass(env, Public_Android::kActivityClass);
    ASSERT_NE(activity, nullptr);
    // The method exists but with another return type. JNI matches the full signature, so this
    // fails just like the unknown name below.
    EXPECT_EQ(engine::JniHelper::getStaticMethodID(env, activity, "getJavaActivity", "()Ljava/lang/String;"), nullptr);
    EXPECT_EQ(engine::JniHelper::getStaticMethodID(env, activity, "noSuchMethod", "()V"), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    // A missing method stays silent at this level, unlike a missing class; a message about it is
    // left to the caller.
    EXPECT_TRUE(stage.logLines().empty());
    env->DeleteLocalRef(activity);

    // JNINativeMethod may declare its strings as non-const char*, hence the casts. The unary plus
    // turns the lambda into a function pointer, which reinterpret_cast needs.
    const JNINativeMethod strayNative[] = {
        {const_cast<char*>("sendNotifiByAndroid"), const_cast<char*>("()V"), reinterpret_cast<void*>(+[](JNIEnv*, jclass) {})}};
    // The activity declares no such native method, so the VM refuses with an exception; the helper
    // must clear it, log the class and return false.
    EXPECT_FALSE(engine::JniHelper::registerNatives(env, "com/whirligo/game/NoNetworkActivity", strayNative, 1));
    EXPECT_TRUE(stage.logged("JNI: cannot register the native methods of com/whirligo/game/NoNetworkActivity"));
    EXPECT_FALSE(env->ExceptionCheck());
}

}  // namespace
