#include "app/Public_Android.h"

#include <exception>

#include "engine/base/Logger.h"
#include "engine/jni/JniHelper.h"
#include "engine/jni/JniLocalFrame.h"

namespace {

using engine::JniHelper;

enum class IfMissing { Quiet, Log };

// The running activity, or null (logged) when the class or its "getJavaActivity" is missing or
// the activity is not there yet.
jobject findActivity(JNIEnv* env) {
    jobject activity = nullptr;
    if (jclass type = JniHelper::findClass(env, Public_Android::kActivityClass)) {
        jmethodID get = JniHelper::getStaticMethodID(env, type, "getJavaActivity", "()Ljava/lang/Object;");
        activity = JniHelper::callStaticObjectMethod(env, type, get);
    }
    if (!activity) engine::warn("没有初始化成功");
    return activity;
}

// Finds the activity and its method `name` `signature`, then runs `call(env, activity, method)`
// inside one local frame; false when something was missing.
template <class Call>
bool callOnActivity(const char* name, const char* signature, IfMissing ifMissing, Call&& call) {
    JNIEnv* env = JniHelper::getEnv();
    if (!env) {
        engine::warn("没有初始化成功");
        return false;
    }
    engine::JniLocalFrame frame(env);
    jobject activity = findActivity(env);
    if (!activity) return false;
    jmethodID method = JniHelper::getMethodID(env, activity, name, signature);
    if (!method) {
        if (ifMissing == IfMissing::Log) engine::warn("不存在");
        return false;
    }
    call(env, activity, method);
    return true;
}

bool askBoolean(const char* name, IfMissing ifMissing) {
    bool answer = false;
    callOnActivity(name, "()Z", ifMissing, [&answer](JNIEnv* env, jobject activity, jmethodID method) {
        answer = JniHelper::callBooleanMethod(env, activity, method);
    });
    return answer;
}

void callVoid(const char* name) {
    callOnActivity(name, "()V", IfMissing::Quiet, [](JNIEnv* env, jobject activity, jmethodID method) {
        JniHelper::callVoidMethod(env, activity, method);
    });
}

void JNICALL nativeSendNotifiByAndroid(JNIEnv*, jobject) {
    // A C++ exception must not unwind through the Java frames that called in.
    try {
        sendNotifiByAndroid();
    } catch (const std::exception& error) {
        engine::warn("安卓奖励视频回调: %s", error.what());
    } catch (...) {
        engine::warn("安卓奖励视频回调: unknown exception");
    }
}

}  // namespace

bool Public_Android::registerNatives(JNIEnv* env) {
    const JNINativeMethod methods[] = {
        {const_cast<char*>("sendNotifiByAndroid"), const_cast<char*>("()V"),
         reinterpret_cast<void*>(&nativeSendNotifiByAndroid)},
    };
    return JniHelper::registerNatives(env, kActivityClass, methods, 1);
}

bool Public_Android::connectedToNetwork() { return askBoolean("isNetworkConnected", IfMissing::Log); }

void Public_Android::showRewardBasedVideoAd(bool reopenBox) {
    callOnActivity("playVungleAD", "(Z)V", IfMissing::Quiet, [reopenBox](JNIEnv* env, jobject activity, jmethodID method) {
        jvalue flag{};
        flag.z = reopenBox ? JNI_TRUE : JNI_FALSE;
        JniHelper::callVoidMethod(env, activity, method, &flag);
    });
}

bool Public_Android::isRewardBasedVideoAdReady() { return askBoolean("isVungleAdPlayable", IfMissing::Quiet); }

void Public_Android::createAndLoadRewardBasedVideo() { callVoid("loadVungleAD"); }

bool Public_Android::openWIFISwitch() {
    callVoid("openWIFISwitch");
    return false;
}

void Public_Android::singleShareSINA() { callVoid("singleShareSINA"); }
void Public_Android::singleShareWEIXIN() { callVoid("singleShareWEIXIN"); }
void Public_Android::singleShareWEIXIN_CIRCLE() { callVoid("singleShareWEIXIN_CIRCLE"); }

// The library's entry when Java loads it: keep the VM and bind the reward call-back.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    engine::JniHelper::setJavaVM(vm);
    if (JNIEnv* env = engine::JniHelper::getEnv()) Public_Android::registerNatives(env);
    return JNI_VERSION_1_6;
}
