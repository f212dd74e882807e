#include "WebShell.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "WebAudioBackend.h"
#include "WebGlContext.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/GlRenderer.h"

namespace {

constexpr const char* kLogFile = "whirligo.log";
// A frame after a long stall (a hidden page, a debugger) counts as this much time at most.
constexpr double kLongestFrame = 0.25;

enum Input { kNone = 0, kDown = 1, kMove = 2, kUp = 3 };

}  // namespace

// The page's queue of pointer input, in canvas pixels: kind, then x and y.
EM_JS(int, whirligo_next_input, (float* xy), {
    const queue = Module.whirligoInput;
    if (!queue || queue.length === 0) return 0;
    const event = queue.shift();
    HEAPF32[xy >> 2] = event[1];
    HEAPF32[(xy >> 2) + 1] = event[2];
    return event[0];
});

bool WebShell::start(std::string& error) {
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(engine::Logger::Console::Warnings);
    auto& files = director->getFileUtils();
    if (!std::filesystem::is_directory(std::filesystem::path(kResources) / "res")) {
        error = std::string("no resource tree at ") + kResources;
        return false;
    }
    files.setResourceRoot(kResources);
    files.setWritablePath(kWritable);
    director->logger().openFile(files.getWritablePath() + kLogFile);

    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    std::string why;
    std::unique_ptr<WebGlContext> context = WebGlContext::create(kCanvas, why);
    std::unique_ptr<engine::GlRenderer> gl = context ? engine::GlRenderer::create(std::move(context), why) : nullptr;
    if (!gl) {
        error = "renderer: " + why;
        return false;
    }
    director->setView(std::make_unique<engine::View>("Whirligo", engine::Size(static_cast<float>(width), static_cast<float>(height))));
    director->setRenderer(std::move(gl));
    engine::log("renderer: OpenGL ES 2 (WebGL 1), %dx%d", width, height);
    director->setRenderingEnabled(true);
    director->getAudioEngine().setBackend(WebAudioBackend::open());

    delegate_.initGLContextAttrs();
    delegate_.applicationDidFinishLaunching();
    lastFrame_ = emscripten_get_now();
    return true;
}

void WebShell::frame() {
    takeInput();
    const double now = emscripten_get_now();
    const double seconds = std::clamp((now - lastFrame_) / 1000.0, 0.0, kLongestFrame);
    lastFrame_ = now;
    engine::Director::getInstance()->mainLoop(static_cast<float>(seconds));
}

void WebShell::takeInput() {
    float xy[2] = {0, 0};
    for (int kind; (kind = whirligo_next_input(xy)) != kNone;) {
        const engine::Vec2 at = engine::Director::getInstance()->getView()->frameToDesign(engine::Vec2(xy[0], xy[1]));
        if (kind == kDown) touchDown(at);
        if (kind == kMove) touchMove(at);
        if (kind == kUp) touchUp(at);
    }
}

void WebShell::touchDown(engine::Vec2 design) {
    if (touching_) touchUp(design);
    touching_ = true;
    engine::Director::getInstance()->getEventDispatcher().touchBegan(0, design);
}

void WebShell::touchMove(engine::Vec2 design) {
    if (touching_) engine::Director::getInstance()->getEventDispatcher().touchMoved(0, design);
}

void WebShell::touchUp(engine::Vec2 design) {
    if (!touching_) return;
    touching_ = false;
    engine::Director::getInstance()->getEventDispatcher().touchEnded(0, design);
}

void WebShell::background() {
    if (inBackground_) return;
    inBackground_ = true;
    delegate_.applicationDidEnterBackground();
}

void WebShell::foreground() {
    if (!inBackground_) return;
    inBackground_ = false;
    // The time hidden is paid by the game as time away, not run as one long frame.
    lastFrame_ = emscripten_get_now();
    delegate_.applicationWillEnterForeground();
}
