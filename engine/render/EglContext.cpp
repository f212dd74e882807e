/*
 * Sets up an OpenGL ES 2 context through EGL without a window system and makes it current when
 * asked. create() takes the steps in the order EGL needs: display, API, configuration, context,
 * surface, then making both current. A step that fails puts its reason in `why` and returns null,
 * and the destructor of the half-built object releases just the handles already filled.
 */
#include "engine/render/EglContext.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// eglGetError() reports the latest EGL call on this thread and resets it, so this must directly
// follow the call that failed.
std::string failure(const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

// Names in the list are separated by spaces and one may begin another, so a hit counts only as a
// whole word: EGL_KHR_image is not found in EGL_KHR_image_base.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + length, name)) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::create(std::string& why) {
    // Asked without a display, EGL lists its client extensions, or returns null if it has no such
    // list; hasExtension() takes null as not found.
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        why = "EGL offers no surfaceless platform";
        return nullptr;
    }
    std::unique_ptr<EglContext> gl(new EglContext());
    gl->display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (gl->display_ == EGL_NO_DISPLAY || !eglInitialize(gl->display_, nullptr, nullptr)) {
        why = failure("eglInitialize");
        // Keeps the destructor from using a display that was not initialised.
        gl->display_ = EGL_NO_DISPLAY;
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        why = failure("eglBindAPI");
        return nullptr;
    }
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig() also succeeds when nothing matches, so the count is tested too.
    if (!eglChooseConfig(gl->display_, attributes, &config, 1, &configs) || configs < 1) {
        why = "no EGL configuration for GLES 2 with a pbuffer";
        return nullptr;
    }
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    gl->context_ = eglCreateContext(gl->display_, config, EGL_NO_CONTEXT, version);
    if (gl->context_ == EGL_NO_CONTEXT) {
        why = failure("eglCreateContext");
        return nullptr;
    }
    // Frames go to framebuffer objects; the pbuffer only gives the context something to be
    // current with where surfaceless contexts are not offered.
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    gl->surface_ = eglCreatePbufferSurface(gl->display_, config, size);
    if (gl->surface_ == EGL_NO_SURFACE) {
        why = failure("eglCreatePbufferSurface");
        return nullptr;
    }
    if (!eglMakeCurrent(gl->display_, gl->surface_, gl->surface_, gl->context_)) {
        why = failure("eglMakeCurrent");
        return nullptr;
    }
    return gl;
}

EglContext::~EglContext() {
    if (display_ == EGL_NO_DISPLAY) return;
    // EGL puts off destroying a context that is still current, so it is released from this thread
    // first.
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // The display is not terminated: it is one per process, and other contexts may live on it.
}

void EglContext::makeCurrent() {
    // Skipping the call when nothing changes avoids the flush that eglMakeCurrent() brings.
    if (eglGetCurrentContext() != context_) eglMakeCurrent(display_, surface_, surface_, context_);
}

}  // namespace engine
