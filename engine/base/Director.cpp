/*
 * Runs the frame loop and owns the running scene and the shared services, most of which are built
 * on first use. A scene change asked for while a scene is running waits in nextScene_ until the
 * next mainLoop swaps it in, so the old scene is not torn down in the middle of its own update.
 * The director holds one reference of its own on the running scene and one on the waiting scene.
 * Work from other threads enters through a locked queue, which the loop empties before it updates
 * anything.
 */
#include "engine/base/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/View.h"
#include "engine/event/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/render/CairoRenderer.h"
#include "engine/render/FontCache.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/ArmatureDataManager.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

namespace {
Director* g_director = nullptr;
}

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

void Director::destroyInstance() {
    // The pointer stays valid while the director is torn down: nodes dying then still reach it.
    delete g_director;
    g_director = nullptr;
}

Director::Director() = default;

Director::~Director() {
    // First, while the main-thread queue it posts into still exists; its worker is joined here.
    httpClient_.reset();
    // A waiting scene was never entered, so it gets no exit calls; only the director's reference
    // is dropped.
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    if (runningScene_) {
        Scene* scene = runningScene_;
        scene->onExitTransitionDidStart();
        scene->onExit();
        scene->cleanup();
        // Still set during the exit calls, so they can find the scene, but cleared before the
        // release that may delete it.
        runningScene_ = nullptr;
        scene->release();
    }
    while (pool_.size() > 0) pool_.drain();
    // The services go after the scene and the pooled objects. The event dispatcher, actions and
    // scheduler outlast the second drain, so objects dying in it still find them.
    renderer_.reset();
    audioEngine_.reset();
    userDefault_.reset();
    armatureDataManager_.reset();
    spriteFrameCache_.reset();
    textureCache_.reset();
    fontCache_.reset();
    while (pool_.size() > 0) pool_.drain();
    eventDispatcher_.reset();
    actionManager_.reset();
    scheduler_.reset();
}

void Director::runWithScene(Scene* scene) {
    if (!scene || runningScene_) {
        if (scene) replaceScene(scene);
        return;
    }
    scene->retain();
    runningScene_ = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    scene->retain();
    // The last request before the swap wins. Retaining first matters when the same scene is asked
    // for twice: its count goes up before it comes down and cannot reach zero here.
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

void Director::swapScene() {
    if (!nextScene_) return;
    Scene* old = runningScene_;
    // Both pointers change before any scene call, so the old scene's exit already sees the new one
    // as running, and a replaceScene made from these calls waits for the next frame.
    runningScene_ = nextScene_;
    nextScene_ = nullptr;
    if (old) {
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
        old->release();
    }
    runningScene_->onEnter();
    runningScene_->onEnterTransitionDidFinish();
}

void Director::mainLoop(float dt) {
    // Ahead of the animating check, so buffered log lines still reach the file while the loop is
    // stopped.
    logger_.flushIfDue();
    if (!animating_) return;
    swapScene();
    runMainThreadQueue();
    clock_.advance(dt);
    getScheduler().update(dt);
    getActionManager().update(dt);
    if (renderingEnabled_) renderFrame();
    // Drained after drawing, so objects autoreleased during the update last through the frame that
    // shows them.
    pool_.drain();
    ++totalFrames_;
}

void Director::renderFrame() {
    if (!runningScene_) return;
    // Tests the cache member directly, as getTextureCache would create one just to find it empty.
    if (view_ && textureCache_) {
        textureCache_->decodeShown(*runningScene_, view_->designToFrameTransform(), view_->getFrameSize(),
                                   getRenderer().drawsReducedPictures());
    }
    getRenderer().render(*runningScene_);
}

void Director::performFunctionInMainThread(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(fn));
}

void Director::runMainThreadQueue() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Taking the whole batch and running it unlocked lets a function queue another without
        // deadlock; that one runs next frame.
        batch.swap(queue_);
    }
    for (auto& fn : batch) fn();
}

void Director::setView(std::unique_ptr<View> view) { view_ = std::move(view); }

Size Director::getVisibleSize() const { return view_ ? view_->getVisibleSize() : getWinSize(); }

Vec2 Director::getVisibleOrigin() const { return view_ ? view_->getVisibleOrigin() : Vec2(); }

Size Director::getWinSize() const { return view_ ? view_->getDesignResolutionSize() : Size(); }

template <typename T>
static T& lazy(std::unique_ptr<T>& slot) {
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}

Scheduler& Director::getScheduler() { return lazy(scheduler_); }
ActionManager& Director::getActionManager() { return lazy(actionManager_); }
EventDispatcher& Director::getEventDispatcher() { return lazy(eventDispatcher_); }
FileUtils& Director::getFileUtils() { return lazy(fileUtils_); }
UserDefault& Director::getUserDefault() { return lazy(userDefault_); }
TextureCache& Director::getTextureCache() { return lazy(textureCache_); }
FontCache& Director::getFontCache() { return lazy(fontCache_); }
SpriteFrameCache& Director::getSpriteFrameCache() { return lazy(spriteFrameCache_); }
ArmatureDataManager& Director::getArmatureDataManager() { return lazy(armatureDataManager_); }
Renderer& Director::getRenderer() {
    if (!renderer_) renderer_ = std::make_unique<CairoRenderer>();
    return *renderer_;
}

void Director::setRenderer(std::unique_ptr<Renderer> renderer) { renderer_ = std::move(renderer); }
AudioEngine& Director::getAudioEngine() { return lazy(audioEngine_); }

HttpClient& Director::getHttpClient() {
    if (!httpClient_) {
        httpClient_ = std::make_unique<HttpClient>([this](std::function<void()> fn) { performFunctionInMainThread(std::move(fn)); });
    }
    return *httpClient_;
}

}  // namespace engine
