/*
 * Checks which pictures are picked for decoding ahead of a frame, in what order and at what
 * reduction, and that rendering a frame decodes those and no others. A test places sprites in a
 * running scene, asks undecodedOnFrame for its list, then turns rendering on and looks at the
 * textures' decoded state. The list has to be taken before the first rendered frame, because that
 * frame decodes what the list would name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TexturePrefetch.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::Node;
using engine::Sprite;
using engine::Texture2D;

class TexturePrefetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::useResourceDir(stage_.writableDir());
        scene_ = engine::Scene::create();
        stage_.run(scene_);
    }

    // A sprite of a picture of its own, `side` pixels square, at (x, y) in `parent`.
    Sprite* add(const std::string& name, int side, float x, float y, Node* parent) {
        // One flat colour is enough, as these tests look at whether a picture is decoded and not
        // at its pixels. A failed write gives a null sprite, as a failed create would.
        const auto path = testing_support::writePng(stage_.writableDir(), name, side, side,
                                                    [](int, int) { return engine::Color4B{10, 20, 30, 255}; });
        Sprite* sprite = path.empty() ? nullptr : Sprite::create(name);
        if (sprite) {
            sprite->setPosition(x, y);
            parent->addChild(sprite);
        }
        return sprite;
    }

    testing_support::Stage stage_;
    engine::Scene* scene_ = nullptr;
};

TEST_F(TexturePrefetchTest, AFrameDecodesWhatItShowsAndLeavesTheRest) {
    Sprite* shown = add("shown.png", 40, 100, 100, scene_);
    // A second sprite of the same texture, also in view, must not add a second entry to the list.
    Sprite* twice = Sprite::createWithTexture(shown->getTexture());
    twice->setPosition(300, 300);
    scene_->addChild(twice);
    // At x -200 and 40 wide it ends left of the frame whichever point it is anchored by.
    Sprite* offFrame = add("off.png", 40, -200, 100, scene_);
    Sprite* hidden = add("hidden.png", 40, 100, 200, scene_);
    hidden->setVisible(false);
    Node* hiddenParent = Node::create();
    hiddenParent->setVisible(false);
    scene_->addChild(hiddenParent);
    Sprite* underHidden = add("under.png", 40, 100, 300, hiddenParent);
    // Far off the frame itself, its child is brought back onto it.
    Node* moved = Node::create();
    moved->setPosition(5000, 0);
    scene_->addChild(moved);
    // Its place in the scene is 5000 - 4900 = 100, so it is in view although its parent is not. A
    // search that skipped the children of parents outside the frame would miss it.
    Sprite* broughtBack = add("back.png", 80, -4900, 500, moved);
    ASSERT_TRUE(shown && offFrame && hidden && underHidden && broughtBack);

    const engine::View& view = *Director::getInstance()->getView();
    using Wanted = engine::TexturePrefetch::Wanted;
    const std::vector<Wanted> found =
        engine::TexturePrefetch::undecodedOnFrame(*scene_, view.designToFrameTransform(), view.getFrameSize());
    // Each once, the largest first.
    EXPECT_EQ(found, (std::vector<Wanted>{{broughtBack->getTexture(), 0}, {shown->getTexture(), 0}}));

    Director::getInstance()->setRenderingEnabled(true);
    stage_.frames(1);
    EXPECT_TRUE(shown->getTexture()->isDecoded());
    EXPECT_TRUE(broughtBack->getTexture()->isDecoded());
    for (Sprite* sprite : {offFrame, hidden, underHidden}) EXPECT_FALSE(sprite->getTexture()->isDecoded());

    // What comes into view later decodes then.
    offFrame->setPosition(100, 400);
    hidden->setVisible(true);
    stage_.frames(1);
    EXPECT_TRUE(offFrame->getTexture()->isDecoded());
    EXPECT_TRUE(hidden->getTexture()->isDecoded());
    // Its own visible flag was never cleared; the parent that is still hidden keeps it from being
    // decoded.
    EXPECT_FALSE(underHidden->getTexture()->isDecoded());
}

// For a renderer that draws from reductions, a picture only drawn small is wanted at the
// reduction its resampled copy is made from, one also drawn large whole; the frame decodes them so.
TEST_F(TexturePrefetchTest, PicturesShownSmallAreWantedReduced) {
    using Wanted = engine::TexturePrefetch::Wanted;
    Sprite* quarter = add("quarter.png", 400, 100, 100, scene_);
    Sprite* tenth = add("tenth.png", 300, 300, 300, scene_);
    Sprite* alsoLarge = add("large.png", 200, 500, 500, scene_);
    ASSERT_TRUE(quarter && tenth && alsoLarge);
    quarter->setScale(0.25f);
    tenth->setScale(0.1f);
    alsoLarge->setScale(0.2f);
    // The same texture is now drawn at 0.2 and at full scale. The use that needs the most detail
    // decides, so the picture is wanted at reduction 0.
    Sprite* large = Sprite::createWithTexture(alsoLarge->getTexture());
    large->setPosition(400, 800);
    scene_->addChild(large);

    const engine::View& view = *Director::getInstance()->getView();
    const auto wanted = [&](bool reduced) {
        return engine::TexturePrefetch::undecodedOnFrame(*scene_, view.designToFrameTransform(), view.getFrameSize(), reduced);
    };
    // The order follows the pictures' own sizes, 400, 300 and 200, not the sizes shown: the last
    // has a sprite at full scale, yet it comes after the one shown 30 wide.
    EXPECT_EQ(wanted(true), (std::vector<Wanted>{{quarter->getTexture(), 1}, {tenth->getTexture(), 2}, {alsoLarge->getTexture(), 0}}));
    // Without reductions the same pictures come in the same order, each wanted whole.
    EXPECT_EQ(wanted(false), (std::vector<Wanted>{{quarter->getTexture(), 0}, {tenth->getTexture(), 0}, {alsoLarge->getTexture(), 0}}));

    Director::getInstance()->setRenderingEnabled(true);
    stage_.frames(3);
    for (Sprite* sprite : {quarter, tenth}) {
        EXPECT_TRUE(sprite->getTexture()->isDecoded());
        // Decoded but not whole means that the reduced rows sufficed: three frames of drawing did
        // not force a full decode.
        EXPECT_FALSE(sprite->getTexture()->isDecodedWhole());
    }
    EXPECT_TRUE(alsoLarge->getTexture()->isDecodedWhole());
}

}  // namespace
