/*
 * Plays a three-picture animation on a sprite and reads the sprite's size and file name to tell
 * which picture is showing. The fixture writes the pictures to the stage's folder, runs a scene
 * and puts a sprite with a 64 pixel base picture in it; tests then advance time in frames of 1/60
 * s. Between them they cover normal timing, the original picture coming back at the end or on an
 * early stop, and a sprite destroyed while its animation runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/actions/Animate.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Animation.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Animate;
using engine::Animation;
using engine::Color4B;
using engine::Size;
using engine::Sprite;
using testing_support::Stage;

// Frames of 10, 20 and 30 pixels so the shown frame can be told by the sprite's size.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& dir = stage_.writableDir();
        // The pictures are found by bare name, so this folder must be in place before the sprite
        // or an animation is created.
        testing_support::useResourceDir(dir);
        for (int size : {10, 20, 30}) {
            testing_support::writePng(dir, "f" + std::to_string(size) + ".png", size, size,
                                      [](int, int) { return Color4B{0, 255, 0, 255}; });
        }
        ASSERT_FALSE(testing_support::writeFramedSquare(dir, "base.png").empty());
        scene_ = engine::Scene::create();
        stage_.run(scene_);
        sprite_ = Sprite::create("base.png");
        ASSERT_NE(sprite_, nullptr);
        scene_->addChild(sprite_);
    }

    // Three pictures of 0.1 s each, 0.3 s in all. With restore set, the sprite gets back the
    // picture it had before the action.
    Animate* animate(bool restore) {
        Animation* animation = Animation::createWithFiles({"f10.png", "f20.png", "f30.png"}, 0.1f);
        animation->setRestoreOriginalFrame(restore);
        return Animate::create(animation);
    }

    Stage stage_;
    engine::Scene* scene_ = nullptr;
    Sprite* sprite_ = nullptr;
};

TEST_F(AnimationTest, FramesChangeAtTheirTimesAndTheOriginalComesBack) {
    Animate* action = animate(true);
    EXPECT_FLOAT_EQ(action->getDuration(), 0.3f);
    sprite_->runAction(action);

    struct Step {
        // Counts add up: 3, 9, 15, then 20 frames. The first three checks fall in the middle of a
        // picture's time, so small rounding errors in the clock don't matter.
        int frames;  // to advance, 1/60 s each
        Size shown;
        std::string file;
    };
    const Step steps[] = {
        {3, Size(10, 10), "f10.png"},   // 0.05 s
        {6, Size(20, 20), "f20.png"},   // 0.15 s
        {6, Size(30, 30), "f30.png"},   // 0.25 s
        {5, Size(64, 64), "base.png"},  // 0.33 s: finished, restored
    };
    for (const Step& s : steps) {
        stage_.frames(s.frames);
        EXPECT_EQ(sprite_->getContentSize(), s.shown) << s.file;
        EXPECT_EQ(sprite_->getFileName(), s.file);
    }
    EXPECT_EQ(sprite_->getNumberOfRunningActions(), 0u);
    // Looks at the centre of the texture itself, not just the size and name restored with it.
    EXPECT_EQ(sprite_->getTexture()->alphaAt(32, 32), 255);
}

TEST_F(AnimationTest, WithoutRestoreTheLastFrameStays) {
    sprite_->runAction(animate(false));
    // 30 frames are 0.5 s, well past the end at 0.3 s.
    stage_.frames(30);
    EXPECT_EQ(sprite_->getContentSize(), Size(30, 30));
    EXPECT_EQ(sprite_->getFileName(), "f30.png");
}

TEST_F(AnimationTest, StoppingEarlyRestoresAtOnce) {
    Animate* action = animate(true);
    sprite_->runAction(action);
    stage_.frames(9);
    ASSERT_EQ(sprite_->getContentSize(), Size(20, 20));
    sprite_->stopAction(action);
    // No frame is advanced after stopAction, so the restore has to happen inside that call.
    EXPECT_EQ(sprite_->getContentSize(), Size(64, 64));
    EXPECT_EQ(sprite_->getFileName(), "base.png");
}

TEST_F(AnimationTest, ASpriteDestroyedMidAnimationUnbindsTheAction) {
    // This reference keeps the action alive after its sprite is gone, so its target can still be
    // asked for.
    engine::RefPtr<Animate> action = animate(true);
    sprite_->runAction(action.get());
    stage_.frames(4);
    ASSERT_EQ(action->getTarget(), sprite_);
    // The scene holds the only reference: removing the sprite without cleanup destroys it
    // with its animation still running.
    sprite_->removeFromParent(false);
    // sprite_ dangles from here on, so the remaining checks go through the action only.
    EXPECT_EQ(action->getTarget(), nullptr);
    stage_.frames(30);
    EXPECT_EQ(action->getTarget(), nullptr);
}

TEST_F(AnimationTest, MissingFilesAreSkippedWithALogLine) {
    stage_.clearLog();
    Animation* animation = Animation::createWithFiles({"f10.png", "gone.png", "f30.png"}, 0.5f);
    EXPECT_EQ(animation->getFrames().size(), 2u);
    // The missing picture leaves no gap in time: two frames of 0.5 s make 1.0 s.
    EXPECT_FLOAT_EQ(animation->getDuration(), 1.0f);
    EXPECT_TRUE(stage_.logged("TextureCache: picture 'gone.png' not found"));
}

TEST_F(AnimationTest, TargetsThatAreNotSpritesAreLeftAlone) {
    engine::Node* plain = engine::Node::create();
    scene_->addChild(plain);
    plain->runAction(animate(true));
    stage_.frames(30);
    // The action still runs its 0.3 s and is removed, even though the node has no picture to
    // change.
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(plain->getContentSize(), Size(0, 0));
}

}  // namespace
