#pragma once

#include <jni.h>

namespace engine {

/// A frame of JNI local references for one native call: every local reference made while it
/// lives is freed when it ends. Needed on threads that native code attached itself, where
/// nothing would free them otherwise. A null environment makes an empty frame.
class JniLocalFrame {
public:
    /// `capacity`: local references the frame must hold at least.
    explicit JniLocalFrame(JNIEnv* env, int capacity = 16);
    ~JniLocalFrame();
    JniLocalFrame(const JniLocalFrame&) = delete;
    JniLocalFrame& operator=(const JniLocalFrame&) = delete;

private:
    JNIEnv* env_ = nullptr;
};

}  // namespace engine
