/*
 * Starts a Java VM inside the test process and drives the activity class through its static
 * methods over JNI. The controls go through callStatic or callStaticString, which look the method
 * up by name and signature inside a local frame and abort the process on a Java exception;
 * isThreadAlive does the same steps itself because it needs a boolean back. Since they all begin
 * with env(), using a control also gives the VM back to engine::JniHelper after a test has taken
 * it away.
 */
#include "JavaActivity.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "engine/jni/JniHelper.h"
#include "engine/jni/JniLocalFrame.h"

namespace bridge_test {

namespace {

JavaVM* createVm() {
    // The option takes a plain char pointer into this string, so the string has to live until the
    // VM has been created.
    std::string classPath = std::string("-Djava.class.path=") + WHIRLIGO_JAVA_CLASS_DIR;
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xmx64m"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    // An option the VM does not know makes creation fail, and so ends in the abort below, instead
    // of being skipped unnoticed.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot create the Java VM\n");
        std::abort();
    }
    return vm;
}

// A method without parameters still gets a valid array.
const jvalue* argsOrNone(const jvalue* args) {
    static const jvalue none{};
    return args ? args : &none;
}

// Belongs after each JNI call that can throw, because few JNI functions may be called while an
// exception is pending. The Java stack trace is printed before the abort.
void failOnException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    std::fprintf(stderr, "Java control %s failed\n", what);
    std::abort();
}

}  // namespace

JNIEnv* JavaActivity::env() {
    static JavaVM* vm = createVm();
    // Tests may take the VM away from the bridge; every test starts with it handed over.
    engine::JniHelper::setJavaVM(vm);
    void* env = nullptr;
    // GetEnv answers for the calling thread and gives null on one that is not attached; the thread
    // that created the VM is attached.
    vm->GetEnv(&env, JNI_VERSION_1_6);
    return static_cast<JNIEnv*>(env);
}

jclass JavaActivity::activityClass(JNIEnv* env) {
    jclass type = env->FindClass("com/whirligo/game/AppActivity");
    failOnException(env, "FindClass");
    return type;
}

void JavaActivity::callStatic(const char* name, const char* signature, const jvalue* args) {
    JNIEnv* e = env();
    engine::JniLocalFrame frame(e);
    jclass type = activityClass(e);
    jmethodID method = e->GetStaticMethodID(type, name, signature);
    failOnException(e, name);
    e->CallStaticVoidMethodA(type, method, argsOrNone(args));
    failOnException(e, name);
}

std::string JavaActivity::callStaticString(const char* name, const char* signature, const jvalue* args) {
    JNIEnv* e = env();
    engine::JniLocalFrame frame(e);
    jclass type = activityClass(e);
    jmethodID method = e->GetStaticMethodID(type, name, signature);
    failOnException(e, name);
    auto text = static_cast<jstring>(e->CallStaticObjectMethodA(type, method, argsOrNone(args)));
    failOnException(e, name);
    const char* chars = e->GetStringUTFChars(text, nullptr);
    // The text is copied here because chars is invalid once released.
    std::string result(chars);
    e->ReleaseStringUTFChars(text, chars);
    return result;
}

void JavaActivity::reset() { callStatic("reset", "()V", nullptr); }

std::string JavaActivity::takeCalls() { return callStaticString("takeCalls", "()Ljava/lang/String;", nullptr); }

// The switch name is used directly as the Java method's name, so it must be a static method that
// takes one boolean and returns nothing.
void JavaActivity::set(const char* switchName, bool on) {
    jvalue value{};
    value.z = on ? JNI_TRUE : JNI_FALSE;
    callStatic(switchName, "(Z)V", &value);
}

void JavaActivity::setRunning(const char* className) {
    JNIEnv* e = env();
    engine::JniLocalFrame frame(e);
    // Zeroed, so that without a class name the Java side is handed null.
    jvalue activity{};
    if (className) {
        jclass type = e->FindClass(className);
        failOnException(e, className);
        jmethodID init = e->GetMethodID(type, "<init>", "()V");
        failOnException(e, className);
        activity.l = e->NewObject(type, init);
        failOnException(e, className);
    }
    // callStatic opens a frame of its own, while the new object belongs to the frame above and
    // stays valid during the call.
    callStatic("setRunning", "(Ljava/lang/Object;)V", &activity);
}

void JavaActivity::finishVideo() { callStatic("finishVideo", "()V", nullptr); }

std::string JavaActivity::lastThread() { return callStaticString("lastThread", "()Ljava/lang/String;", nullptr); }

bool JavaActivity::isThreadAlive(const std::string& name) {
    JNIEnv* e = env();
    engine::JniLocalFrame frame(e);
    jclass type = activityClass(e);
    jmethodID method = e->GetStaticMethodID(type, "isThreadAlive", "(Ljava/lang/String;)Z");
    failOnException(e, "isThreadAlive");
    jvalue arg{};
    arg.l = e->NewStringUTF(name.c_str());
    const jboolean alive = e->CallStaticBooleanMethodA(type, method, &arg);
    failOnException(e, "isThreadAlive");
    return alive != JNI_FALSE;
}

}  // namespace bridge_test
