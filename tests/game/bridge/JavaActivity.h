#pragma once

#include <jni.h>

#include <string>

namespace bridge_test {

/// The test's handle on the Java side: one JVM for the whole test binary (a second one cannot be
/// created in a process), running with the compiled classes of java/ and -Xcheck:jni, handed to
/// the engine's JNI utility; and the switches and record of the recording activity class
/// com.whirligo.game.AppActivity.
class JavaActivity {
public:
    /// The main thread's environment; creates the VM on first use (aborting the test binary
    /// when it cannot) and hands it to engine::JniHelper again each time.
    static JNIEnv* env();

    /// A fresh running activity with network, a playable video and an empty record.
    static void reset();
    /// The calls since the last take, each "name(argument);" in order.
    static std::string takeCalls();
    /// "setNetwork", "setPlayable" or "setFailing".
    static void set(const char* switchName, bool on);
    /// Makes getJavaActivity answer a new object of `className` (slash-separated), or null.
    static void setRunning(const char* className);
    /// The ad service's end of a rewarded video: Java calls the native call-back.
    static void finishVideo();
    static std::string lastThread();
    static bool isThreadAlive(const std::string& name);

private:
    static jclass activityClass(JNIEnv* env);
    static void callStatic(const char* name, const char* signature, const jvalue* args);
    static std::string callStaticString(const char* name, const char* signature, const jvalue* args);
};

}  // namespace bridge_test
