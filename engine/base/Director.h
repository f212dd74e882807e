#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Clock.h"
#include "engine/base/Geometry.h"
#include "engine/base/Logger.h"
#include "engine/base/Random.h"

namespace engine {

class ActionManager;
class AudioEngine;
class ArmatureDataManager;
class EventDispatcher;
class FileUtils;
class HttpClient;
class Renderer;
class FontCache;
class Scene;
class Scheduler;
class SpriteFrameCache;
class TextureCache;
class UserDefault;
class View;

/// The engine's one global: the frame loop, the running scene and the services every part shares.
/// Each frame runs, in order: the main-thread queue, the scheduler, the actions, drawing (when
/// rendering is on) and the autorelease drain.
class Director {
public:
    static Director* getInstance();
    /// Destroys the director with its scene and services; the next getInstance starts afresh.
    static void destroyInstance();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
    ~Director();

    /// Makes `scene` the running scene at once: enter, then transition-in finished.
    void runWithScene(Scene* scene);
    /// Swaps in `scene` at the start of the next frame; the old one exits and is released.
    void replaceScene(Scene* scene);
    [[nodiscard]] Scene* getRunningScene() const { return runningScene_; }

    /// One frame of `dt` seconds; nothing happens while the loop is stopped.
    void mainLoop(float dt);
    void mainLoop() { mainLoop(static_cast<float>(animationInterval_)); }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    [[nodiscard]] bool isAnimating() const { return animating_; }
    /// Seconds per frame, usually 1/60.
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    [[nodiscard]] double getAnimationInterval() const { return animationInterval_; }
    [[nodiscard]] unsigned long getTotalFrames() const { return totalFrames_; }

    /// Queues `fn` for the start of the next frame; safe from any thread.
    void performFunctionInMainThread(std::function<void()> fn);

    /// Null until a view is set.
    [[nodiscard]] View* getView() const { return view_.get(); }
    void setView(std::unique_ptr<View> view);
    /// The visible part of the design area (design units); the design size while no view is set.
    [[nodiscard]] Size getVisibleSize() const;
    [[nodiscard]] Vec2 getVisibleOrigin() const;
    [[nodiscard]] Size getWinSize() const;

    /// With rendering on, each frame draws the running scene into the renderer's frame buffer;
    /// off (the default), the loop only updates, as in headless tests.
    void setRenderingEnabled(bool on) { renderingEnabled_ = on; }
    [[nodiscard]] bool isRenderingEnabled() const { return renderingEnabled_; }
    /// The CPU renderer unless another was set.
    Renderer& getRenderer();
    /// Draws the running scene into the renderer's frame buffer now, whether rendering is on or
    /// not; pictures it shows for the first time are decoded first, several at once.
    void renderFrame();
    /// Replaces the renderer (null: back to the CPU one at the next use); set it before
    /// anything is drawn.
    void setRenderer(std::unique_ptr<Renderer> renderer);

    Scheduler& getScheduler();
    ActionManager& getActionManager();
    EventDispatcher& getEventDispatcher();
    FileUtils& getFileUtils();
    UserDefault& getUserDefault();
    TextureCache& getTextureCache();
    FontCache& getFontCache();
    SpriteFrameCache& getSpriteFrameCache();
    ArmatureDataManager& getArmatureDataManager();
    AudioEngine& getAudioEngine();
    /// Created on first use; its replies arrive through the main-thread queue.
    HttpClient& getHttpClient();
    AutoreleasePool& autoreleasePool() { return pool_; }
    Logger& logger() { return logger_; }
    Clock& clock() { return clock_; }
    Random& random() { return random_; }

private:
    Director();
    void swapScene();
    void runMainThreadQueue();

    // Declared first so that it is destroyed last: everything else may log while going away.
    Logger logger_;
    Clock clock_;
    Random random_;
    AutoreleasePool pool_;

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    std::unique_ptr<FileUtils> fileUtils_;
    std::unique_ptr<UserDefault> userDefault_;
    std::unique_ptr<TextureCache> textureCache_;
    std::unique_ptr<FontCache> fontCache_;
    std::unique_ptr<SpriteFrameCache> spriteFrameCache_;
    std::unique_ptr<ArmatureDataManager> armatureDataManager_;
    std::unique_ptr<AudioEngine> audioEngine_;
    std::unique_ptr<HttpClient> httpClient_;
    std::unique_ptr<View> view_;
    std::unique_ptr<Renderer> renderer_;
    bool renderingEnabled_ = false;

    Scene* runningScene_ = nullptr;
    Scene* nextScene_ = nullptr;
    bool animating_ = true;
    double animationInterval_ = 1.0 / 60.0;
    unsigned long totalFrames_ = 0;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
