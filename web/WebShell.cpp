/*
 * Connects the page to the engine: start sets up files, log, settings, view, renderer and sound
 * before it launches the application delegate, and must succeed before the first frame. Each frame
 * first empties the page's input queue into touch events, then runs the director's loop with a
 * time step that is either measured or fixed. Touches are reduced to a single finger, and
 * background and foreground are passed on only when the state really changes.
 */
#include "WebShell.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "WebAudioBackend.h"
#include "app/Public_Desktop.h"
#include "app/Public_universal.h"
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

// The step of each frame when a clock setting is given, whatever time really passed.
constexpr float kFixedFrame = 1.0f / 60.0f;

// These numbers are shared with the page, which puts them first in each queued event; kNone is
// also the answer for an empty queue.
enum Input { kNone = 0, kDown = 1, kMove = 2, kUp = 3 };

// A variable that is set but empty counts as not set.
const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Reads "Y-M-D H:M:S" as local time; `epoch` is written only on success. "%n" does not count
// towards the six fields but tells where reading ended, so trailing text is refused. For
// 2024-03-05 the struct gets year 124 and month 2, as mktime expects. Out-of-range fields are not
// refused, since mktime carries them over: month 13 becomes January of the next year.
bool parseLocalTime(const char* text, double& epoch) {
    std::tm tm{};
    int consumed = 0;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &consumed) != 6 ||
        text[consumed] != '\0') {
        return false;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // -1 lets mktime find out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    epoch = static_cast<double>(t);
    return true;
}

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

// Files of the resource tree that come after the first frame (page.js, rest.data).
EM_JS(void, whirligo_wait_for_file, (const char* path), { Module.whirligoWaitForFile(UTF8ToString(path)); });

bool WebShell::start(std::string& error) {
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(engine::Logger::Console::Warnings);
    auto& files = director->getFileUtils();
    if (!std::filesystem::is_directory(std::filesystem::path(kResources) / "res")) {
        error = std::string("no resource tree at ") + kResources;
        return false;
    }
    files.setResourceRoot(kResources);
    files.setPendingFileWait([](const std::string& path) { whirligo_wait_for_file(path.c_str()); });
    files.setWritablePath(kWritable);
    director->logger().openFile(files.getWritablePath() + kLogFile);
    // Comes after the log file is opened, so that a bad setting can be logged there, and before
    // the launch, so that the game starts with the chosen clock and seed.
    applySettings();

    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    std::string why;
    std::unique_ptr<WebGlContext> context = WebGlContext::create(kCanvas, why);
    // When the context fails, the renderer is not tried and `why` still holds the context's
    // reason.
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

    // The delegate may use the view, renderer and sound as soon as it launches, so all of them are
    // set before this.
    delegate_.initGLContextAttrs();
    delegate_.applicationDidFinishLaunching();
    // Taken after the launch, so that its loading time does not count in the first frame.
    lastFrame_ = emscripten_get_now();
    return true;
}

// The page's query settings, as the desktop player's options: a fixed clock that frames
// advance by 1/60 s each (as a scripted desktop run), a seed, the network switch.
void WebShell::applySettings() {
    auto* director = engine::Director::getInstance();
    if (const char* clock = setting("WHIRLIGO_WEB_CLOCK")) {
        double epoch = 0;
        if (parseLocalTime(clock, epoch)) {
            director->clock().setFixed(epoch);
            fixedFrames_ = true;
        } else {
            engine::warn("web: bad clock setting '%s' (want \"Y-M-D H:M:S\")", clock);
        }
    }
    if (const char* seed = setting("WHIRLIGO_WEB_SEED")) director->random().seed(std::strtoul(seed, nullptr, 10));
    if (const char* network = setting("WHIRLIGO_WEB_NETWORK")) setNetwork(std::string(network) != "0");
}

void WebShell::setNetwork(bool online) {
    // With any other bridge the cast gives null and the switch does nothing.
    if (auto* bridge = dynamic_cast<Public_Desktop*>(Public_universal::getInstance())) bridge->setNetwork(online);
}

void WebShell::frame() {
    takeInput();
    auto* director = engine::Director::getInstance();
    if (fixedFrames_) {
        // The clock is moved here only while the director is not animating; the loop gets the same
        // step in both cases, and real time plays no part.
        if (!director->isAnimating()) director->clock().advance(kFixedFrame);
        director->mainLoop(kFixedFrame);
        return;
    }
    const double now = emscripten_get_now();
    // The browser's time is in milliseconds: a gap of 16 gives 0.016 s, one of 3000 is cut to 0.25
    // s, and a backward step counts as 0.
    const double seconds = std::clamp((now - lastFrame_) / 1000.0, 0.0, kLongestFrame);
    lastFrame_ = now;
    director->mainLoop(static_cast<float>(seconds));
}

void WebShell::takeInput() {
    float xy[2] = {0, 0};
    // Empties the whole queue, so several moves between two frames are delivered in order and none
    // waits for the next frame.
    for (int kind; (kind = whirligo_next_input(xy)) != kNone;) {
        const engine::Vec2 at = engine::Director::getInstance()->getView()->frameToDesign(engine::Vec2(xy[0], xy[1]));
        if (kind == kDown) touchDown(at);
        if (kind == kMove) touchMove(at);
        if (kind == kUp) touchUp(at);
    }
}

void WebShell::touchDown(engine::Vec2 design) {
    // A second press without a release first ends the running touch, at the new position, so the
    // dispatcher gets began and ended in pairs for touch 0.
    if (touching_) touchUp(design);
    touching_ = true;
    engine::Director::getInstance()->getEventDispatcher().touchBegan(0, design);
}

void WebShell::touchMove(engine::Vec2 design) {
    // Moves without a press, such as a hovering mouse, are dropped.
    if (touching_) engine::Director::getInstance()->getEventDispatcher().touchMoved(0, design);
}

void WebShell::touchUp(engine::Vec2 design) {
    if (!touching_) return;
    touching_ = false;
    engine::Director::getInstance()->getEventDispatcher().touchEnded(0, design);
}

void WebShell::background() {
    // The page may report the same change more than once; the flag lets the delegate hear of it
    // once.
    if (inBackground_) return;
    inBackground_ = true;
    delegate_.applicationDidEnterBackground();
}

// Does nothing unless background came first, so a foreground report right after start does not
// reach the delegate.
void WebShell::foreground() {
    if (!inBackground_) return;
    inBackground_ = false;
    // The time hidden is paid by the game as time away, not run as one long frame.
    lastFrame_ = emscripten_get_now();
    delegate_.applicationWillEnterForeground();
}
