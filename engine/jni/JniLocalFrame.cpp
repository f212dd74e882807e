#include "engine/jni/JniLocalFrame.h"

namespace engine {

JniLocalFrame::JniLocalFrame(JNIEnv* env, int capacity) {
    if (!env) return;
    if (env->PushLocalFrame(capacity) == JNI_OK) {
        env_ = env;
    } else {
        env->ExceptionClear();  // out of memory: references then live in the caller's frame
    }
}

JniLocalFrame::~JniLocalFrame() {
    if (env_) env_->PopLocalFrame(nullptr);
}

}  // namespace engine
