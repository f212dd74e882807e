/*
 * Sets the engine up from the command-line options, then steps the game in frames of fixed length
 * until a frame limit, the script, a signal or the window's user ends the run. Set-up goes from
 * environment, clock and resources to the window, and only then to the renderer, because the
 * choice of renderer depends on the window that was opened. In each pass the script acts first,
 * then window input, then the frame runs and is shown. Script and mouse go through the same touch
 * and background methods and so share their state. The director owns the renderer; the raw
 * pointers kept here tell how a frame reaches the window.
 */
#include "Player.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "SdlAudioBackend.h"
#include "SdlGlContext.h"
#include "SdlWindow.h"
#include "app/Public_Desktop.h"
#include "app/Public_universal.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/GlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneDump.h"

namespace {

constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr const char* kLogFile = "whirligo.log";

// A signal handler may do little more than set a flag of this type. The loop reads it once a pass,
// so after a signal the current frame ends and the normal shutdown still runs.
volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int) { g_interrupted = 1; }

// Leaves `epoch` untouched on failure. %n stores how many characters were read and is not counted
// in the six results; comparing it with the length refuses trailing text: "2024-03-05 08:00:00"
// reads 19 of 19, with a "Z" added 19 of 20.
bool parseLocalTime(const std::string& text, double& epoch) {
    std::tm tm{};
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &consumed) != 6 ||
        static_cast<std::size_t>(consumed) != text.size()) {
        return false;
    }
    // struct tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // A negative value makes mktime work out from the local time zone whether daylight saving
    // applies.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    epoch = static_cast<double>(t);
    return true;
}

// Goes up two levels from the executable: /opt/w/bin/player looks for /opt/w/resources, taken only
// if it holds a "res" directory. Otherwise the path built into the program is used.
std::string defaultResources() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = exe.parent_path().parent_path() / "resources";
        if (std::filesystem::is_directory(beside / "res")) return beside.string();
    }
    return WHIRLIGO_DEFAULT_RESOURCES;
}

// Null when the instance is of another class, so callers test it before use.
Public_Desktop* desktopBridge() { return dynamic_cast<Public_Desktop*>(Public_universal::getInstance()); }

bool writeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
    return static_cast<bool>(out);
}

}  // namespace

Player::Player(PlayerOptions options) : options_(std::move(options)) {}

Player::~Player() {
    // The renderer may draw with the window's context: it goes first.
    engine::Director::destroyInstance();
    window_.reset();
}

// Returns false with `error` set before any window is opened. The steps depend on each other: the
// log needs the writable path, and the renderer needs the window.
bool Player::setUpEngine(std::string& error) {
    if (!options_.lang.empty()) {
        // These two would outrank LANG as the device language.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", options_.lang.c_str(), 1);
    }
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(options_.verbose ? engine::Logger::Console::Everything
                                                   : engine::Logger::Console::Warnings);
    if (!options_.clock.empty()) {
        double epoch = 0;
        if (!parseLocalTime(options_.clock, epoch)) {
            error = "bad --clock value (want \"Y-M-D H:M:S\"): " + options_.clock;
            return false;
        }
        director->clock().setFixed(epoch);
    }
    // An optional, so a seed of 0 counts as given.
    if (options_.seed) director->random().seed(*options_.seed);

    auto& files = director->getFileUtils();
    const std::string resources = options_.resources.empty() ? defaultResources() : options_.resources;
    if (!std::filesystem::is_directory(std::filesystem::path(resources) / "res")) {
        error = "no resource tree at " + resources + " (build it, or pass --resources DIR)";
        return false;
    }
    // The writable path comes before the log, whose file name is appended to it as it stands, with
    // no separator added here.
    files.setResourceRoot(resources);
    if (!options_.dataDir.empty()) files.setWritablePath(options_.dataDir);
    director->logger().openFile(files.getWritablePath() + kLogFile);
    // Handed on through the environment, replacing a value already there; an empty option leaves
    // that value in force.
    if (!options_.timeUrl.empty()) setenv("WHIRLIGO_TIME_URL", options_.timeUrl.c_str(), 1);
    if (!options_.timeCa.empty()) setenv("WHIRLIGO_TIME_CA", options_.timeCa.c_str(), 1);

    if (Public_Desktop* bridge = desktopBridge()) {
        bridge->setNetwork(options_.network);
        bridge->setAdReady(options_.adReady);
    }

    const engine::Size frameSize(static_cast<float>(options_.width), static_cast<float>(options_.height));
    // May leave window_ null and switch to headless, so the steps below test window_ and not the
    // option.
    if (!options_.headless) openWindow(options_.gl);
    director->setView(std::make_unique<engine::View>("Whirligo", frameSize));
    chooseRenderer();
    // A headless run without the render option leaves drawing off; screenshot() then draws a frame
    // on demand.
    if (window_ || options_.render) director->setRenderingEnabled(true);
    if (window_) director->getAudioEngine().setBackend(SdlAudioBackend::open());
    return true;
}

// Tries up to twice: a window that cannot be had for OpenGL is asked for again without it. The
// second try passes the same `why`, so the headless message gives the last reason.
void Player::openWindow(bool opengl) {
    std::string why;
    window_ = SdlWindow::open("Whirligo", options_.width, options_.height, opengl, why);
    if (!window_ && opengl) {
        engine::warn("renderer: no window for OpenGL ES (%s)", why.c_str());
        window_ = SdlWindow::open("Whirligo", options_.width, options_.height, false, why);
    }
    if (!window_) {
        std::fprintf(stderr, "whirligo-player: no display (%s); running headless\n", why.c_str());
        options_.headless = true;
    }
}

// Leaves one renderer with the director. glRenderer_ is set only when GL draws into a window and
// cpuRenderer_ only for the CPU; GL in a headless run sets neither, as there is no window to show
// frames in.
void Player::chooseRenderer() {
    auto* director = engine::Director::getInstance();
    // Finding out whether a GPU draws costs loading the GL driver, about 70 ms: worth it for a
    // window, not for a headless run that did not ask.
    if (options_.gl && (window_ || options_.rendererChosen)) {
        std::string why;
        std::unique_ptr<engine::GlRenderer> gl;
        if (window_ && window_->isOpenGl()) {
            std::unique_ptr<SdlGlContext> context = SdlGlContext::create(*window_, why);
            if (context) gl = engine::GlRenderer::create(std::move(context), why);
        } else if (window_) {
            // Happens when openWindow() had to fall back to a plain window.
            why = "the window is not made for it";
        } else {
            gl = engine::GlRenderer::createHeadless(why);
        }
        // Software GL is turned down only when the user did not name a renderer; an explicit
        // choice is kept.
        if (gl && !options_.rendererChosen && gl->isSoftware()) {
            engine::log("renderer: OpenGL ES 2 is drawn by a software rasteriser here; drawing on the CPU");
            // The context refers to the window, so it has to go before the window is replaced
            // below.
            gl.reset();
        } else if (gl) {
            if (window_) glRenderer_ = gl.get();
            director->setRenderer(std::move(gl));
            engine::log("renderer: OpenGL ES 2");
            return;
        } else {
            engine::warn("renderer: no OpenGL ES 2 context (%s); drawing on the CPU", why.c_str());
        }
        // A window made for OpenGL does not take CPU frames.
        if (window_ && window_->isOpenGl()) {
            // Closed first, because assigning a new window in openWindow() would create it while
            // the old one is still open.
            window_.reset();
            openWindow(false);
        }
    }
    auto cpu = std::make_unique<engine::CairoRenderer>();
    cpuRenderer_ = cpu.get();
    director->setRenderer(std::move(cpu));
}

// Returns 2 when the script cannot be read or parsed or set-up fails, 1 when a script command or a
// final output fails, else 0. The script is parsed first, so a mistake in it shows before any
// window opens.
int Player::run() {
    std::string error;
    if (!options_.script.empty()) {
        std::ifstream in(options_.script);
        if (!in) {
            std::fprintf(stderr, "whirligo-player: cannot read script %s\n", options_.script.c_str());
            return 2;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!script_.parse(text.str(), error)) {
            std::fprintf(stderr, "whirligo-player: %s:%s\n", options_.script.c_str(), error.c_str());
            return 2;
        }
    }
    if (!setUpEngine(error)) {
        std::fprintf(stderr, "whirligo-player: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    delegate_.initGLContextAttrs();
    delegate_.applicationDidFinishLaunching();

    ScriptRunner runner(script_, *this);
    const bool scripted = !options_.script.empty();
    const bool bounded = scripted || options_.frames > 0;
    const auto start = std::chrono::steady_clock::now();
    for (long n = 0; !g_interrupted; ++n) {
        // Tested before the pass does anything: a limit of 3 runs n = 0, 1 and 2.
        if (options_.frames > 0 && n >= options_.frames) break;
        if (scripted && !runner.beforeFrame(error)) break;
        // A failing command reports through `error`, so it is tested even when beforeFrame() says
        // there is more to do.
        if (!error.empty()) break;
        if (window_) {
            SdlWindow::Input input;
            window_->poll(input);
            if (input.quit) break;
            // Has to come before frame(), so that the frame drawn in this pass is a whole one,
            // even if nothing in the scene moved.
            if (glRenderer_ && window_->needsRepaint()) glRenderer_->invalidate();
            // Kept in the order they arrived, so a press and release within one poll still reach
            // the game as down, then up.
            for (const auto& t : input.touches) {
                const engine::Vec2 at = engine::Director::getInstance()->getView()->frameToDesign(t.pixel);
                if (t.phase == SdlWindow::Phase::Down) touchDown(at);
                if (t.phase == SdlWindow::Phase::Move) touchMove(at);
                if (t.phase == SdlWindow::Phase::Up) touchUp(at);
            }
            if (input.background) background();
            if (input.foreground) {
                foreground();
                // Frames drawn in the background were not shown, so the damage does not add up.
                window_->repaintNext();
            }
            if (input.screenshot) {
                // Numbered after the frame about to run and saved in the working directory.
                const std::string file = "whirligo-" + std::to_string(n) + ".png";
                if (screenshot(file)) std::fprintf(stderr, "whirligo-player: saved %s\n", file.c_str());
            }
        }
        frame();
        // In the background the frame loop stands still: nothing new to show.
        if (window_ && !inBackground_) {
            // CPU frames are copied with their damage. GL swaps only after drawing, since the back
            // buffer's contents are undefined after a swap and must not be shown undrawn.
            if (!glRenderer_) {
                window_->present(cpuRenderer_->getFrameSurface(), cpuRenderer_->lastDamage());
            } else if (glRenderer_->drewLastFrame()) {
                window_->swap();
            }
        }
        // Windows and unbounded headless runs keep real time; bounded headless runs go flat out.
        if (window_ || !bounded) {
            // The deadline counts from the start and not from the last frame, so small delays do
            // not add up: n = 0 waits until 1/60 s, n = 59 until 1 s. After a slow frame the
            // passes run without waiting until they have caught up.
            std::this_thread::sleep_until(start + std::chrono::duration<double>((n + 1) * static_cast<double>(kFrameSeconds)));
        }
    }
    // The final outputs need the running scene, so they come before the delegate is told to
    // terminate; a failed script skips them.
    const bool finished = error.empty() && finish();
    delegate_.applicationWillTerminate();
    if (!error.empty()) {
        std::fprintf(stderr, "whirligo-player: %s:%s\n", options_.script.c_str(), error.c_str());
        return 1;
    }
    return finished ? 0 : 1;
}

void Player::frame() {
    auto* director = engine::Director::getInstance();
    if (!director->isAnimating()) director->clock().advance(kFrameSeconds);
    director->mainLoop(kFrameSeconds);
}

bool Player::finish() {
    bool ok = true;
    // The call stands before `&& ok`, so a failed screenshot does not keep the dump below from
    // being written.
    if (!options_.screenshot.empty()) ok = screenshot(options_.screenshot) && ok;
    if (!options_.dump.empty()) ok = dump(options_.dump) && ok;
    return ok;
}

// A second down without an up first ends the touch in progress, at the new point, so the
// dispatcher gets began and ended in pairs for touch 0.
void Player::touchDown(engine::Vec2 design) {
    if (touching_) touchUp(design);
    touching_ = true;
    engine::Director::getInstance()->getEventDispatcher().touchBegan(0, design);
}

void Player::touchMove(engine::Vec2 design) {
    if (touching_) engine::Director::getInstance()->getEventDispatcher().touchMoved(0, design);
}

void Player::touchUp(engine::Vec2 design) {
    if (!touching_) return;
    touching_ = false;
    engine::Director::getInstance()->getEventDispatcher().touchEnded(0, design);
}

// The flag lets the delegate hear of each change once, however often it is asked for; run() also
// reads it to stop showing frames.
void Player::background() {
    if (inBackground_) return;
    inBackground_ = true;
    delegate_.applicationDidEnterBackground();
}

void Player::foreground() {
    if (!inBackground_) return;
    inBackground_ = false;
    delegate_.applicationWillEnterForeground();
}

void Player::setNetwork(bool on) {
    if (Public_Desktop* bridge = desktopBridge()) bridge->setNetwork(on);
}

std::size_t Player::pendingReplies() const {
    return engine::Director::getInstance()->getHttpClient().getPendingCount();
}

void Player::letTimePass() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

void Player::setAdReady(bool ready) {
    if (Public_Desktop* bridge = desktopBridge()) bridge->setAdReady(ready);
}

// Also false when there is no desktop bridge.
bool Player::finishVideo() {
    Public_Desktop* bridge = desktopBridge();
    return bridge && bridge->finishVideo();
}

// False when no scene is running. With GL in a window the frame is always redrawn whole; a CPU
// frame already drawn is saved as it is.
bool Player::screenshot(const std::string& file) {
    auto* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    if (!scene) return false;
    auto& renderer = director->getRenderer();
    // A window already drew this frame, unless a swap has shown it; headless runs draw only
    // when asked.
    if (glRenderer_) glRenderer_->invalidate();
    if (!director->isRenderingEnabled() || !renderer.hasFrame() || glRenderer_) director->renderFrame();
    return renderer.saveFrame(file);
}

// Reads the scene and not pixels, so it works with rendering off.
bool Player::dump(const std::string& file) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    if (!writeFile(file, engine::SceneDump::toJson(*scene) + "\n")) {
        std::fprintf(stderr, "whirligo-player: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}
