#pragma once

#include "ui/SceneLayer.h"

/// The upgrade screen, opened over the Home screen. For now an empty screen that takes every touch.
class shengjiLayer : public SceneLayer {
public:
    static shengjiLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;
};
