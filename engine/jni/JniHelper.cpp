/*
 * Wraps JNI so that a null environment, class, object or method, or a Java exception, ends in a
 * plain null or false result. The VM must be stored with setJavaVM first; getEnv then finds the
 * calling thread's environment, attaching the thread if needed, and the other calls take that
 * environment. Calls that can throw clear the exception before returning, because most JNI
 * functions must not be used while one is pending.
 */
#include "engine/jni/JniHelper.h"

#include <atomic>
#include <string>

#include "engine/base/Logger.h"

namespace engine {

namespace {

// Atomic because one thread stores it while others may be reading it in getEnv.
std::atomic<JavaVM*> javaVM{nullptr};

// Detaches a thread that getEnv attached, when the thread ends; threads the VM made itself (or
// attached elsewhere) are left as they are.
struct Attachment {
    JavaVM* vm = nullptr;
    Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

// One per thread; its destructor runs at thread exit, and an attached native thread must detach
// before it ends.
thread_local Attachment attachment;

// A call with no parameters still gets a valid array.
const jvalue* argsOrNone(const jvalue* args) {
    static const jvalue none{};
    return args ? args : &none;
}

// Needs the exception cleared beforehand, since it makes JNI calls of its own. If toString is
// missing, throws or returns null, the default text stays.
std::string describe(JNIEnv* env, jthrowable error) {
    std::string text = "unknown Java exception";
    jclass type = env->GetObjectClass(error);
    jmethodID toString = type ? env->GetMethodID(type, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto message = static_cast<jstring>(env->CallObjectMethod(error, toString));
        if (!env->ExceptionCheck() && message) {
            if (const char* chars = env->GetStringUTFChars(message, nullptr)) {
                text = chars;
                env->ReleaseStringUTFChars(message, chars);
            }
        }
        if (message) env->DeleteLocalRef(message);
    }
    // Describing must not leave an exception of its own behind.
    env->ExceptionClear();
    if (type) env->DeleteLocalRef(type);
    return text;
}

}  // namespace

void JniHelper::setJavaVM(JavaVM* vm) { javaVM.store(vm); }

JavaVM* JniHelper::getJavaVM() { return javaVM.load(); }

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = javaVM.load();
    if (!vm) return nullptr;
    void* env = nullptr;
    // Only a detached thread goes on to be attached; any other failure gives null.
    const jint state = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (state == JNI_OK) return static_cast<JNIEnv*>(env);
    if (state != JNI_EDETACHED) {
        warn("JNI: no environment for this thread (%d)", static_cast<int>(state));
        return nullptr;
    }
    JNIEnv* attached = nullptr;
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) {
        warn("JNI: cannot attach this thread to the Java VM");
        return nullptr;
    }
    // Later calls on this thread succeed at GetEnv, so it is attached once and stays so until it
    // ends.
    attachment.vm = vm;
    return attached;
}

jclass JniHelper::findClass(JNIEnv* env, const char* className) {
    if (!env) return nullptr;
    // On a natively attached thread with no Java caller, Android looks in the system class loader,
    // which does not know the app's own classes. The result is a local reference that the caller
    // releases.
    jclass type = env->FindClass(className);
    // Logged: the error names the class, or the static initialiser that failed.
    clearException(env);
    return type;
}

jmethodID JniHelper::getStaticMethodID(JNIEnv* env, jclass type, const char* name, const char* signature) {
    if (!env || !type) return nullptr;
    jmethodID method = env->GetStaticMethodID(type, name, signature);
    if (env->ExceptionCheck()) env->ExceptionClear();  // NoSuchMethodError: the null says it
    return method;
}

jmethodID JniHelper::getMethodID(JNIEnv* env, jobject object, const char* name, const char* signature) {
    if (!env || !object) return nullptr;
    jclass type = env->GetObjectClass(object);
    jmethodID method = env->GetMethodID(type, name, signature);
    if (env->ExceptionCheck()) env->ExceptionClear();
    // A natively attached thread has no return to Java that would free local references, so they
    // would pile up. The method ID is no reference and stays valid while the class is loaded.
    env->DeleteLocalRef(type);
    return method;
}

jobject JniHelper::callStaticObjectMethod(JNIEnv* env, jclass type, jmethodID method, const jvalue* args) {
    if (!env || !type || !method) return nullptr;
    jobject result = env->CallStaticObjectMethodA(type, method, argsOrNone(args));
    // Null therefore means either a Java null or an exception, which has been logged. Any other
    // result is a local reference for the caller to release.
    if (clearException(env)) return nullptr;
    return result;
}

bool JniHelper::callBooleanMethod(JNIEnv* env, jobject object, jmethodID method, const jvalue* args) {
    if (!env || !object || !method) return false;
    const jboolean result = env->CallBooleanMethodA(object, method, argsOrNone(args));
    // After an exception the returned value means nothing, so this check comes before the result
    // is used.
    if (clearException(env)) return false;
    return result != JNI_FALSE;
}

void JniHelper::callVoidMethod(JNIEnv* env, jobject object, jmethodID method, const jvalue* args) {
    if (!env || !object || !method) return;
    env->CallVoidMethodA(object, method, argsOrNone(args));
    clearException(env);
}

bool JniHelper::registerNatives(JNIEnv* env, const char* className, const JNINativeMethod* methods, int count) {
    jclass type = findClass(env, className);
    if (!type) {
        warn("JNI: no class %s for its native methods", className);
        return false;
    }
    const bool ok = env->RegisterNatives(type, methods, count) == JNI_OK;
    if (!ok) {
        // Logs the Java reason, if there is one, before the warning that names the class.
        clearException(env);
        warn("JNI: cannot register the native methods of %s", className);
    }
    env->DeleteLocalRef(type);
    return ok;
}

bool JniHelper::clearException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) return false;
    jthrowable error = env->ExceptionOccurred();
    // The error is fetched first, as clearing drops it from the thread, and cleared before
    // describe makes further JNI calls.
    env->ExceptionClear();
    warn("JNI: Java exception: %s", describe(env, error).c_str());
    env->DeleteLocalRef(error);
    return true;
}

}  // namespace engine
