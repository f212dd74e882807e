/*
 * Armatures made from the "duo" fixture are played on a running stage, and their pose, events,
 * bounds and pixels are compared with values worked out by hand. The fixture class registers the
 * description and runs a scene before a test creates its first armature. After that,
 * stage_.frames(n) moves time on by n ticks of 1/60 s, so "swing" at 30 frames per second gains
 * half a frame per tick and "idle" at 60 gains a whole one. Most expected numbers follow from
 * those two rates and from the armature's default position (100, 200).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/CairoRenderer.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ArmatureDataManager.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"
#include "ArmatureTestSupport.h"

namespace {

using engine::Armature;
using engine::ArmatureAnimation;
using engine::MovementEventType;
using engine::Rect;
using engine::Vec2;

// Time is added up tick by tick in floats, so positions and frames are compared to within a
// thousandth, not exactly.
constexpr float kTol = 1e-3f;

void expectRectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, kTol);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, kTol);
    EXPECT_NEAR(actual.size.width, expected.size.width, kTol);
    EXPECT_NEAR(actual.size.height, expected.size.height, kTol);
}

// The scene and the armatures are held as raw pointers: the running stage keeps the scene, and the
// scene keeps its children. A test that takes an armature out of the scene and goes on using it
// needs a RefPtr of its own.
class ArmatureStage : public ::testing::Test {
protected:
    // The description has to be registered before Armature::create("duo") can find it. A failed
    // ASSERT in SetUp also keeps the test body from running, so addDuo() need not check for null.
    void SetUp() override {
        path_ = fx_test::installDuo(stage_.writableDir() / "duo");
        ASSERT_TRUE(engine::Director::getInstance()->getArmatureDataManager().addArmatureFileInfo(path_));
        scene_ = engine::Scene::create();
        stage_.run(scene_);
    }

    // The default position enters the world coordinates expected below: a bone at skeleton x 30 is
    // expected at world x 130.
    Armature* addDuo(Vec2 at = Vec2(100, 200)) {
        Armature* armature = Armature::create("duo");
        armature->setPosition(at);
        scene_->addChild(armature);
        return armature;
    }

    // Every movement event of `armature`, as "type:name".
    std::vector<std::string>& record(Armature* armature) {
        // The callback appends to the fixture's own list and a reference to that list is returned,
        // so a test sees later events through it. Call this before playing, or the "start" event
        // is missed.
        armature->getAnimation()->setMovementEventCallFunc(
            [this](Armature*, MovementEventType type, const std::string& name) {
                // Indexed by the enumerator's number, so the texts have to stay in the order of
                // MovementEventType; a value added in front would shift the names.
                static const char* const kNames[] = {"start", "complete", "loop"};
                events_.push_back(std::string(kNames[static_cast<int>(type)]) + ":" + name);
            });
        return events_;
    }

    // Declared first, so the stage is built before the other members and destroyed after them.
    testing_support::Stage stage_;
    std::string path_;
    engine::Scene* scene_ = nullptr;
    std::vector<std::string> events_;
};

TEST_F(ArmatureStage, PlayWithIndexPicksTheAnimationOfThatNumber) {
    ArmatureAnimation* animation = addDuo()->getAnimation();
    EXPECT_EQ(animation->getMovementCount(), 2u);
    // Before the first play there is no current animation: the name is empty and nothing runs,
    // even though two animations are available.
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    EXPECT_FALSE(animation->isPlaying());

    animation->playWithIndex(1);
    EXPECT_EQ(animation->getCurrentMovementID(), "swing");
    EXPECT_TRUE(animation->isPlaying());
    // No loop argument is given in these calls, so the looping state comes from the description:
    // swing plays once, idle repeats.
    EXPECT_FALSE(animation->isLooping());

    animation->playWithIndex(0);
    EXPECT_EQ(animation->getCurrentMovementID(), "idle");
    EXPECT_TRUE(animation->isLooping());

    stage_.clearLog();
    // Indices run from 0 to 1, so 2 is the first one out of range. A failed request is logged and
    // leaves the current animation as it was, by number here and by name below.
    animation->playWithIndex(2);
    EXPECT_TRUE(stage_.logged("ArmatureAnimation: armature 'duo' has no animation 2"));
    EXPECT_EQ(animation->getCurrentMovementID(), "idle");
    animation->play("dance");
    EXPECT_TRUE(stage_.logged("ArmatureAnimation: armature 'duo' has no animation 'dance'"));
    EXPECT_EQ(animation->getCurrentMovementID(), "idle");
}

TEST_F(ArmatureStage, SwingInterpolatesEveryTrackLinearly) {
    // "swing": 30 frames at 30 per second, so one tick of 1/60 s is half a frame.
    struct Case {
        int ticks;
        float frame, bodyX, armRotation, armScaleY;
        int armOpacity;
    };
    // Worked for 15 ticks: 7.5 of 30 frames is a quarter of the way, so body x is 60 / 4 = 15,
    // rotation 90 / 4 = 22.5, scale 1 + 1 / 4 = 1.25 and opacity 255 - 200 / 4 = 205. The 90-tick
    // row checks that the pose holds after the end at 60 ticks.
    const Case cases[] = {
        {0, 0, 0, 0, 1, 255},          {15, 7.5f, 15, 22.5f, 1.25f, 205}, {30, 15, 30, 45, 1.5f, 155},
        {60, 30, 60, 90, 2, 55},       {90, 30, 60, 90, 2, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("after " + std::to_string(c.ticks) + " ticks");
        // A new armature per row starts from frame 0, so the tick counts are totals and do not add
        // up from row to row.
        Armature* armature = addDuo();
        armature->getAnimation()->playWithIndex(1);
        stage_.frames(c.ticks);
        EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), c.frame, kTol);
        EXPECT_NEAR(armature->getBone("body")->getPositionX(), c.bodyX, kTol);
        EXPECT_NEAR(armature->getBone("arm")->getRotation(), c.armRotation, kTol);
        EXPECT_NEAR(armature->getBone("arm")->getScaleY(), c.armScaleY, kTol);
        // Swing leaves the arm's x alone. It has to keep the rest value 20 from the description,
        // not fall back to 0 when the other properties are written.
        EXPECT_NEAR(armature->getBone("arm")->getPositionX(), 20, kTol);
        EXPECT_EQ(armature->getBonePicture("arm")->getOpacity(), c.armOpacity);
        armature->removeFromParent();
    }
}

TEST_F(ArmatureStage, BoneWorldTransformsComposeDownTheSkeleton) {
    Armature* armature = addDuo();
    armature->getAnimation()->playWithIndex(1);
    stage_.frames(30);  // frame 15: body x 30, arm turned 45 degrees and stretched 1.5 along its length

    // The armature stands at x 100 and the body has moved 30, which gives 130.
    const Vec2 body = armature->getBone("body")->convertToWorldSpace(Vec2());
    EXPECT_NEAR(body.x, 130, kTol);
    EXPECT_NEAR(body.y, 200, kTol);
    // The arm's picture hangs from its bottom centre; its top centre is 45 units out at 45 degrees.
    const Vec2 tip = armature->getBonePicture("arm")->convertToWorldSpace(Vec2(5, 30));
    // The arm's joint is at 100 + 30 + 20 = 150. The picture's 30 units are stretched to 45, and
    // at 45 degrees that adds about 31.8 to both x and y.
    const float reach = 45 * std::sqrt(0.5f);
    EXPECT_NEAR(tip.x, 150 + reach, kTol);
    EXPECT_NEAR(tip.y, 200 + reach, kTol);

    armature->setRotation(90);  // clockwise: the skeleton's +x now points down
    // The arm's joint lies 50 along the skeleton's x axis (30 for the body, 20 for the arm). After
    // the quarter turn those 50 units point down, so x returns to 100 and y drops to 150.
    const Vec2 turned = armature->getBone("arm")->convertToWorldSpace(Vec2());
    EXPECT_NEAR(turned.x, 100, kTol);
    EXPECT_NEAR(turned.y, 200 - 50, kTol);
}

TEST_F(ArmatureStage, NonLoopingAnimationStopsAtItsLastFrameAndFiresCompleteOnce) {
    Armature* armature = addDuo();
    auto& events = record(armature);
    armature->getAnimation()->playWithIndex(1);
    // 59 ticks make 29.5 frames, just short of the end. The one tick that follows reaches frame 30
    // and has to fire "complete" at once, not a tick late.
    stage_.frames(59);
    EXPECT_EQ(events, (std::vector<std::string>{"start:swing"}));
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    stage_.frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"start:swing", "complete:swing"}));
    EXPECT_FALSE(armature->getAnimation()->isPlaying());

    // Half a second past the end nothing may change: no second event, no wrap to frame 0, and the
    // finished animation is still reported as the current one.
    stage_.frames(30);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 30, kTol);
    EXPECT_NEAR(armature->getBone("body")->getPositionX(), 60, kTol);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "swing");
}

TEST_F(ArmatureStage, LoopingAnimationWrapsAndFiresLoopComplete) {
    // "idle": 20 frames at 60 per second; body y goes 0, 10, 0.
    Armature* armature = addDuo();
    auto& events = record(armature);
    armature->getAnimation()->playWithIndex(0);
    // 25 ticks are 25 frames, which wrap at 20 and leave 5. Body y is then halfway up the rise
    // from 0 to 10, and the end has been crossed once.
    stage_.frames(25);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 5, kTol);
    EXPECT_NEAR(armature->getBone("body")->getPositionY(), 5, kTol);
    EXPECT_EQ(events, (std::vector<std::string>{"start:idle", "loop:idle"}));
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    // 45 ticks in total cross the end twice and leave 45 - 40 = 5 again, so one more loop event is
    // expected and no second "start".
    stage_.frames(20);
    EXPECT_NEAR(armature->getBone("body")->getPositionY(), 5, kTol);
    EXPECT_EQ(events.back(), "loop:idle");
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(ArmatureStage, LoopArgumentOverridesTheAnimationsOwnFlag) {
    struct Case {
        int index;
        int loop;
        int ticks;
        bool playing;
        std::vector<std::string> events;
    };
    // The tick counts pass the end exactly once: 70 ticks are 35 of swing's 30 frames, and 30
    // ticks are 30 of idle's 20. One closing event per row is therefore enough to tell "loop" from
    // "complete".
    const Case cases[] = {
        {1, ArmatureAnimation::kDefault, 70, false, {"start:swing", "complete:swing"}},
        {1, 1, 70, true, {"start:swing", "loop:swing"}},
        {0, ArmatureAnimation::kDefault, 30, true, {"start:idle", "loop:idle"}},
        {0, 0, 30, false, {"start:idle", "complete:idle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("animation " + std::to_string(c.index) + ", loop " + std::to_string(c.loop));
        // The event list belongs to the fixture and outlives a row, so it is emptied before the
        // next armature starts recording.
        events_.clear();
        Armature* armature = addDuo();
        record(armature);
        // The second argument is left at kDefault so that the loop argument alone differs from a
        // plain play.
        armature->getAnimation()->playWithIndex(c.index, ArmatureAnimation::kDefault, c.loop);
        stage_.frames(c.ticks);
        EXPECT_EQ(armature->getAnimation()->isPlaying(), c.playing);
        EXPECT_EQ(events_, c.events);
        armature->removeFromParent();
    }
}

TEST_F(ArmatureStage, TransitionBlendsFromThePreviousPose) {
    Armature* armature = addDuo();
    auto& events = record(armature);
    armature->getAnimation()->playWithIndex(0);
    stage_.frames(10);  // idle at frame 10: body y 10
    ASSERT_NEAR(armature->getBone("body")->getPositionY(), 10, kTol);
    events.clear();

    // The transition is counted in frames of the animation being started. At swing's 30 per
    // second, 10 frames last 20 ticks, not 10.
    armature->getAnimation()->playWithIndex(1, 10);  // 10 of swing's frames: 20 ticks
    // Halfway through the blend, body y has gone from idle's 10 to the middle between 10 and
    // swing's 0. Swing itself waits at frame 0, and its "start" event has not been sent yet.
    stage_.frames(10);
    EXPECT_NEAR(armature->getBone("body")->getPositionY(), 5, kTol);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 0, kTol);
    EXPECT_TRUE(events.empty());

    stage_.frames(10);
    EXPECT_NEAR(armature->getBone("body")->getPositionY(), 0, kTol);
    EXPECT_EQ(events, (std::vector<std::string>{"start:swing"}));
    // Swing's own clock begins when the blend is over: two more ticks give frame 1, so the 20
    // blend ticks are not counted.
    stage_.frames(2);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 1, kTol);
}

TEST_F(ArmatureStage, SpeedScaleMultipliesTheFrameRate) {
    Armature* armature = addDuo();
    armature->getAnimation()->setSpeedScale(2);
    armature->getAnimation()->playWithIndex(1);
    // At double speed a tick is worth a whole frame of swing, so 15 ticks reach frame 15 and 30
    // ticks reach the end.
    stage_.frames(15);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 15, kTol);
    stage_.frames(15);
    EXPECT_FALSE(armature->getAnimation()->isPlaying());
}

TEST_F(ArmatureStage, AnimationAdvancesOnlyWhileTheArmatureRuns) {
    // Without a parent nothing else keeps the armature alive over the following frames, so the
    // test holds it in a RefPtr.
    engine::RefPtr<Armature> armature = Armature::create("duo");
    armature->getAnimation()->playWithIndex(1);
    stage_.frames(30);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 0, kTol);

    scene_->addChild(armature.get());
    stage_.frames(10);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 5, kTol);

    // Leaving the scene pauses the animation without resetting it or losing its schedule: the
    // frame stays at 5 while outside, and ten ticks after the return bring it to 10.
    armature->removeFromParent();  // with cleanup, as screens do
    stage_.frames(10);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 5, kTol);
    scene_->addChild(armature.get());
    stage_.frames(10);
    EXPECT_NEAR(armature->getAnimation()->getCurrentFrame(), 10, kTol);
}

TEST_F(ArmatureStage, BoundingBoxCoversTheBonePictures) {
    Armature* armature = addDuo();
    // Rest: body 40 x 20 centred on the origin, arm 10 x 30 standing on (20, 0).
    expectRectNear(armature->getBoundingBox(), Rect(80, 190, 45, 40));
    // Asking for the box must not shift the armature, even though the box's corner (80, 190) is
    // not its position.
    EXPECT_EQ(armature->getPosition(), Vec2(100, 200));
    armature->setScale(2);
    // Scaling works from the armature's position: the left edge was 20 to its left and is now 40,
    // giving 60, and the lower edge goes from 10 below to 20 below, giving 180.
    expectRectNear(armature->getBoundingBox(), Rect(60, 180, 90, 80));
    armature->setScale(1);

    // Last frame of swing: body moved to x 60, arm lying along +x from (80, 0), 60 long.
    armature->getAnimation()->playWithIndex(1);
    stage_.frames(60);
    // The body spans x 140 to 180 and the arm continues from 180 to 240, so the box is 100 wide.
    // Lying down, the arm is 10 high and fits within the body's 20.
    expectRectNear(armature->getBoundingBox(), Rect(140, 190, 100, 20));
    // The bones did not move in the world because the box did.
    EXPECT_NEAR(armature->getBone("body")->convertToWorldSpace(Vec2()).x, 160, kTol);
}

TEST_F(ArmatureStage, BonePicturesAreDrawnWhereTheBonesAre) {
    Armature* armature = addDuo();
    // framePixel counts rows from the top while scene y points up, so y is taken from the height
    // 1366: scene y 200 is read at row 1166.
    engine::CairoRenderer renderer;
    // Anything but the black background; the arm fades to 55 of 255 along the swing.
    auto lit = [&renderer](int x, int y) { return renderer.framePixel(x, 1366 - y) != 0xff000000u; };

    renderer.render(*scene_);
    EXPECT_TRUE(lit(100, 200));   // body
    EXPECT_TRUE(lit(120, 225));   // arm standing on the body's right end
    // In the rest pose the body ends at x 120 and the arm at 125, so 140 has to be background.
    // This rules out a picture drawn too wide.
    EXPECT_FALSE(lit(140, 200));

    armature->getAnimation()->playWithIndex(1);
    stage_.frames(60);  // body moved 60 right, arm lying along +x and twice as long
    renderer.render(*scene_);
    EXPECT_TRUE(lit(160, 200));
    // The arm now reaches from x 180 to 240 in a band from y 195 to 205, so this point lies near
    // its far end.
    EXPECT_TRUE(lit(230, 201));
    // The arm used to stand here; a dark pixel shows that the second render does not keep the
    // first picture.
    EXPECT_FALSE(lit(120, 225));
}

TEST_F(ArmatureStage, OpacityCascadesToEveryBone) {
    Armature* armature = addDuo();
    armature->setOpacity(128);
    EXPECT_EQ(armature->getBonePicture("body")->getDisplayedOpacity(), 128);
    armature->getAnimation()->playWithIndex(1);
    stage_.frames(60);  // the arm's own opacity is now 55
    // The arm's animated opacity is multiplied by the armature's and not replaced by it. Integer
    // division gives 7040 / 255 = 27.
    EXPECT_EQ(armature->getBonePicture("arm")->getDisplayedOpacity(), 55 * 128 / 255);
}

TEST_F(ArmatureStage, CallbackMayRemoveTheArmatureOrPlayAnother) {
    Armature* leaving = addDuo();
    // The armature is taken out of the scene from within its own update, so the animation code has
    // to survive losing its parent during the callback.
    leaving->getAnimation()->setMovementEventCallFunc([](Armature* a, MovementEventType type, const std::string&) {
        if (type == MovementEventType::Complete) a->removeFromParent();
    });
    leaving->getAnimation()->playWithIndex(1);

    Armature* chaining = addDuo();
    // Starting idle inside the "complete" callback must last: if the finished animation set its
    // stopped state after the call, it would undo the new play.
    chaining->getAnimation()->setMovementEventCallFunc([](Armature* a, MovementEventType type, const std::string&) {
        if (type == MovementEventType::Complete) a->getAnimation()->playWithIndex(0);
    });
    chaining->getAnimation()->playWithIndex(1);

    // Both armatures reach their end on the same 60th tick, so one is removed while the other
    // still has to be updated properly.
    stage_.frames(60);
    ASSERT_EQ(scene_->getChildrenCount(), 1u);
    EXPECT_EQ(scene_->getChildren()[0], chaining);
    EXPECT_EQ(chaining->getAnimation()->getCurrentMovementID(), "idle");
    EXPECT_TRUE(chaining->getAnimation()->isPlaying());
    // Five ticks give exactly frame 5 of idle, so the new animation starts at 0 and takes no time
    // from the tick that ended swing.
    stage_.frames(5);
    EXPECT_NEAR(chaining->getBone("body")->getPositionY(), 5, kTol);
}

}  // namespace
