#pragma once

#include "ui/SceneLayer.h"

namespace engine {
class Scene;
}

/// The first screen of the very first start. For now it hands over to the Home screen at once.
class WelcomePage : public SceneLayer {
public:
    static WelcomePage* create();
    static engine::Scene* createScene();

    void onEnterTransitionDidFinish() override;
};
