#pragma once

#include <jni.h>

namespace engine {

/// Calls between native code and the Java side of the app through JNI. The Java VM is handed
/// over once (from JNI_OnLoad, or by a test that created the VM); every thread that asks for an
/// environment is attached on first use and detached when it ends. No operation leaves a Java
/// exception pending: a missing method gives null quietly, a missing class is logged, and an
/// exception thrown by a called method is logged and cleared while the call answers its default.
/// References returned are local to the caller's frame (see JniLocalFrame).
class JniHelper {
public:
    JniHelper() = delete;

    /// Null hands the VM back: every later getEnv answers null.
    static void setJavaVM(JavaVM* vm);
    [[nodiscard]] static JavaVM* getJavaVM();
    /// The calling thread's environment, attaching the thread when needed; null without a VM or
    /// when attaching fails.
    [[nodiscard]] static JNIEnv* getEnv();

    /// `className` slash-separated ("com/whirligo/game/AppActivity").
    [[nodiscard]] static jclass findClass(JNIEnv* env, const char* className);
    /// `signature` in JNI form ("()Ljava/lang/Object;").
    [[nodiscard]] static jmethodID getStaticMethodID(JNIEnv* env, jclass type, const char* name,
                                                     const char* signature);
    /// Looked up on the class of `object` itself, so the method always fits the object.
    [[nodiscard]] static jmethodID getMethodID(JNIEnv* env, jobject object, const char* name,
                                               const char* signature);

    /// `args` holds one value per parameter of the signature; null for none.
    [[nodiscard]] static jobject callStaticObjectMethod(JNIEnv* env, jclass type, jmethodID method,
                                                        const jvalue* args = nullptr);
    /// False when the method threw.
    [[nodiscard]] static bool callBooleanMethod(JNIEnv* env, jobject object, jmethodID method,
                                                const jvalue* args = nullptr);
    static void callVoidMethod(JNIEnv* env, jobject object, jmethodID method, const jvalue* args = nullptr);

    /// Binds native functions to the methods `className` declares native; false (logged) when
    /// the class or one of the methods is missing.
    static bool registerNatives(JNIEnv* env, const char* className, const JNINativeMethod* methods,
                                int count);

    /// Logs and clears a pending Java exception; true when there was one.
    static bool clearException(JNIEnv* env);
};

}  // namespace engine
