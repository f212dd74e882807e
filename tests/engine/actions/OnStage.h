#pragma once

#include <gtest/gtest.h>

#include "engine/base/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace actions_test {

/// A running scene with one plain node on it, at the origin.
class OnStage : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        stage.run(scene);
        node = engine::Node::create();
        scene->addChild(node);
    }

    /// 1-based number of the frame being run (inside a call-back) or of the next one.
    static unsigned long currentFrame() { return engine::Director::getInstance()->getTotalFrames() + 1; }

    testing_support::Stage stage;
    engine::Scene* scene = nullptr;
    engine::Node* node = nullptr;
};

}  // namespace actions_test
