#pragma once

#include "ui/SceneLayer.h"

/// The settings screen, opened over the Home screen. For now an empty screen that takes every touch.
class SetUpLayer : public SceneLayer {
public:
    static SetUpLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;
};
