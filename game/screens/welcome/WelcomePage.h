#pragma once

#include <string>

#include "ui/SceneLayer.h"

namespace engine {
class Layer;
class Scene;
}  // namespace engine

/// The introduction of the very first start: three animated pages in the current language's
/// pictures (8.1 s, 6 s, 2.5 s), then the Home scene takes the stage. Touches do nothing.
class WelcomePage : public SceneLayer {
public:
    /// Seconds from the first page to the Home scene.
    static constexpr float kDuration = 8.1f + 6.0f + 0.5f + 2.0f;

    static WelcomePage* create();
    /// A scene holding only the welcome pages.
    static engine::Scene* createScene();

    /// Reads the visible height and the language folder, then starts page 1.
    void onEnter() override;

    /// Page 1: three lines revealed behind a sweeping star.
    void showlayer01();
    /// Page 2: three pictures drop in one after the other.
    void showlayer02();
    /// Page 3: the icon grows, fireworks, then the Home scene.
    void showlayer03();

    /// Each page's layer, null before it starts and after it ends.
    engine::Layer* page1Layer = nullptr;
    engine::Layer* page2Layer = nullptr;
    engine::Layer* page3Layer = nullptr;
    float visibleHeight = 0;
    std::string languageFolder;

private:
    [[nodiscard]] std::string words(const char* picture) const { return languageFolder + picture; }
    void addFireworks();
    /// Removes the page's layer with everything on it and forgets it.
    static void endPage(engine::Layer*& page);
};
