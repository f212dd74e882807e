/*
 * Plays through the home screen and compares each frame the director drew piecemeal with a
 * complete drawing of the same scene by a second renderer. `start()` must come first, as it
 * creates the home screen and switches rendering on. After that, `frames()` advances the stage one
 * frame at a time and compares, and `swipe()` feeds touches in between. The tests set `what`
 * before each stretch so that a failure names the action.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/render/CairoRenderer.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "support/FrameCompare.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"

namespace {

using engine::Vec2;

// Plays the real screens and checks every frame the director drew, which only redraws what
// changed, against a whole render of the same state.
class DamagedFrames : public ::testing::Test {
protected:
    static constexpr int kWidth = 432;
    static constexpr int kHeight = 768;

    void start(bool guideFinished) {
        // Stored before the home screen starts, so that the screen is built with the guide in the
        // wanted state.
        DataHandle::getInstance()->setIsGuideFinish(guideFinished);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        engine::Director::getInstance()->setRenderingEnabled(true);
    }

    void frames(int count) {
        auto* director = engine::Director::getInstance();
        for (int i = 0; i < count; ++i) {
            stage.frames(1);
            // Discards what the second renderer drew before, so that it draws everything again and
            // can serve as the reference.
            whole.invalidate();
            whole.render(*director->getRunningScene());
            ++checked;
            const auto& damaged = dynamic_cast<const engine::CairoRenderer&>(director->getRenderer());
            const int worst = testing_support::worstChannel(damaged, whole);
            // Small differences of up to 3 in a colour channel are accepted. A larger one ends
            // this call of `frames()` only, and the test carries on.
            ASSERT_LE(worst, 3) << what << ", frame " << i;
            partial += damaged.lastDamage().empty() ? 0 : 1;
        }
    }

    void swipe(Vec2 from, Vec2 to) {
        stage.touchDown(from);
        for (int i = 1; i <= 4; ++i) {
            frames(1);
            // Moves in four equal parts with a checked frame before each: from x = 700 to 100 the
            // touch passes 550, 400 and 250.
            stage.touchMove(from + (to - from) * (static_cast<float>(i) / 4));
        }
        stage.touchUp(to);
    }

    testing_support::GameStage stage{engine::Size(kWidth, kHeight)};
    engine::CairoRenderer whole{1};
    Home* home = nullptr;
    std::string what;
    int checked = 0;
    int partial = 0;
};

TEST_F(DamagedFrames, SwipesTheDrawerADialogAndScreenChanges) {
    start(true);
    const float h = home->visibleSize.height;
    what = "Home";
    frames(10);
    what = "a swipe and the spinner turning down";
    swipe(Vec2(700, 500), Vec2(100, 500));
    frames(120);
    what = "the drawer opening and closing";
    stage.tap(Vec2(384, 113));
    frames(20);
    stage.tap(Vec2(384, 513));
    frames(20);
    what = "a dialog";
    PopupLayer* popup = PopupLayer::create("?", [] {}, home, true, 40, 50);
    frames(20);
    popup->removeFromParent();
    frames(5);
    what = "the upgrade screen and back";
    home->jumpToFunctionInterface(1);
    frames(30);
    home->jumpToFunctionInterface(0);
    frames(30);
    what = "the settings";
    stage.tap(Vec2(40, h - 200));
    frames(20);
    // The comparison means little if the director never drew in parts, so at least one frame must
    // report a damaged area and at least one must report none.
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, checked);
}

TEST_F(DamagedFrames, TheGuidesDarkeningAndItsHoles) {
    start(false);
    what = "the guide's first steps";
    frames(60);
    swipe(Vec2(700, 500), Vec2(100, 500));
    frames(60);
}

}  // namespace
