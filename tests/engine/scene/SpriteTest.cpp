/*
 * Checks how a sprite takes its picture, size and names from a file, a texture, a cut rectangle or
 * a cached frame, and what it keeps when that picture changes or cannot be loaded. The fixture
 * writes two small pictures into the stage's writable directory and makes that the resource
 * directory, so the relative paths in the tests resolve there. Textures and frames pass through
 * the Director's caches, from which sprites are then made by path or by name. Tests that run
 * frames hold their parentless sprite in a RefPtr.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/ProgramState.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::Rect;
using engine::RefPtr;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;
using engine::Texture2D;
using engine::Vec2;
using testing_support::Stage;

class SpriteTest : public ::testing::Test {
protected:
    // An empty result means the picture could not be written. The fatal assertion then skips the
    // test body, which would otherwise fail later with a misleading missing file.
    void SetUp() override {
        testing_support::useResourceDir(stage_.writableDir());
        ASSERT_FALSE(testing_support::writeFramedSquare(stage_.writableDir(), "res/square.png").empty());
        // A 100 × 20 strip whose left half is opaque and right half clear.
        ASSERT_FALSE(testing_support::writePng(stage_.writableDir(), "res/strip.png", 100, 20, [](int x, int) {
                         return x < 50 ? engine::Color4B{0, 0, 0, 255} : engine::Color4B{0, 0, 0, 0};
                     }).empty());
    }
    Stage stage_;
};

TEST_F(SpriteTest, EveryWayOfMakingOneSetsPictureSizeAndName) {
    Texture2D* texture = Director::getInstance()->getTextureCache().addImage("res/strip.png");
    ASSERT_NE(texture, nullptr);
    Director::getInstance()->getSpriteFrameCache().addSpriteFrame(SpriteFrame::create(texture, Rect(40, 0, 40, 20)),
                                                                   "strip_cell");
    const std::uint32_t pixel = 0xFFFFFFFFu;
    Texture2D* made = Texture2D::createWithPixels(&pixel, 1, 1);
    // A texture made from pixels has no path, so this key is what getPictureName must return while
    // getFileName stays empty.
    Director::getInstance()->getTextureCache().addTexture(made, "made:dot");
    // The file name when there is one, else the name of the texture the rectangle is cut from.
    struct Case {
        const char* name;
        Sprite* sprite;
        Rect rect;
        const char* file;
        const char* picture;
        const char* frame;
    };
    // The sprites are all made before the loop starts, so a null one is reported under its own
    // case name by the trace there.
    const Case cases[] = {
        {"file", Sprite::create("res/strip.png"), Rect(0, 0, 100, 20), "res/strip.png", "res/strip.png", ""},
        {"texture", Sprite::createWithTexture(texture), Rect(0, 0, 100, 20), "", "res/strip.png", ""},
        {"texture rect", Sprite::createWithTexture(texture, Rect(20, 5, 30, 10)), Rect(20, 5, 30, 10), "",
         "res/strip.png", ""},
        {"frame", Sprite::createWithSpriteFrame(SpriteFrame::create(texture, Rect(0, 0, 50, 20))),
         Rect(0, 0, 50, 20), "", "res/strip.png", ""},
        {"frame name", Sprite::createWithSpriteFrameName("strip_cell"), Rect(40, 0, 40, 20), "", "res/strip.png",
         "strip_cell"},
        {"made texture kept by key", Sprite::createWithTexture(made), Rect(0, 0, 1, 1), "", "made:dot", ""},
        {"empty", Sprite::create(), Rect(), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_EQ(c.sprite->getTextureRect(), c.rect);
        EXPECT_EQ(c.sprite->getContentSize(), c.rect.size);
        EXPECT_EQ(c.sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_EQ(c.sprite->getFileName(), c.file);
        EXPECT_EQ(c.sprite->getPictureName(), c.picture);
        EXPECT_EQ(c.sprite->getFrameName(), c.frame);
        EXPECT_TRUE(c.sprite->isCascadeOpacityEnabled());
        // Both sides are booleans: a texture must exist exactly when the expected rectangle has a
        // width, so only the empty sprite may lack one.
        EXPECT_EQ(c.sprite->getTexture() != nullptr, c.rect.size.width > 0);
    }
}

TEST_F(SpriteTest, APictureThatCannotBeFoundGivesNullAndALogLine) {
    stage_.clearLog();
    EXPECT_EQ(Sprite::create("res/none.png"), nullptr);
    EXPECT_TRUE(stage_.logged("TextureCache: picture 'res/none.png' not found"));
    // Clearing again makes sure that the line found next was logged by the call in between.
    stage_.clearLog();
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no_frame"), nullptr);
    EXPECT_TRUE(stage_.logged("Sprite: no sprite frame named 'no_frame'"));
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
}

TEST_F(SpriteTest, ChangingThePictureKeepsTheOldOneWhenTheNewFails) {
    Sprite* sprite = Sprite::create("res/square.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setTexture("res/strip.png");
    EXPECT_EQ(sprite->getContentSize(), Size(100, 20));
    EXPECT_EQ(sprite->getFileName(), "res/strip.png");

    // A missing file and, below, an unknown frame name must both leave the strip in place, with
    // the size and name of the last picture that loaded.
    sprite->setTexture("res/gone.png");
    EXPECT_EQ(sprite->getContentSize(), Size(100, 20));
    EXPECT_EQ(sprite->getFileName(), "res/strip.png");
    sprite->setSpriteFrame("no_frame");
    EXPECT_EQ(sprite->getFileName(), "res/strip.png");

    const std::uint32_t pixel = 0xFFFFFFFFu;
    // A texture given directly has no file behind it, so the old path has to go; otherwise the
    // name would describe a picture no longer shown.
    sprite->setTexture(Texture2D::createWithPixels(&pixel, 1, 1));
    EXPECT_EQ(sprite->getContentSize(), Size(1, 1));
    EXPECT_EQ(sprite->getFileName(), "");
}

TEST_F(SpriteTest, TextureRectIsMeasuredFromTheTopOfThePicture) {
    // Rows 0–9 of a 10 × 20 picture are opaque: the top half as stored.
    const std::vector<std::uint32_t> pixels = [] {
        std::vector<std::uint32_t> p(200, 0);
        for (std::size_t i = 0; i < 100; ++i) p[i] = 0xFF000000u;
        return p;
    }();
    Sprite* sprite = Sprite::createWithTexture(Texture2D::createWithPixels(pixels.data(), 10, 20), Rect(0, 0, 10, 10));
    ASSERT_NE(sprite, nullptr);
    const Rect r = sprite->getTextureRect();
    EXPECT_EQ(sprite->getContentSize(), Size(10, 10));
    // The middle of the rectangle is (5, 5), pixel 5 × 10 + 5 = 55, which is opaque. Measured from
    // the bottom, the same rectangle would cover rows 10 to 19, where alpha is 0.
    EXPECT_EQ(sprite->getTexture()->alphaAt(static_cast<int>(r.getMidX()), static_cast<int>(r.getMidY())), 255);
}

TEST_F(SpriteTest, TheSpriteKeepsItsTextureAfterTheCacheForgetsIt) {
    RefPtr<Sprite> sprite = Sprite::create("res/square.png");
    stage_.frames(1);
    Director::getInstance()->getTextureCache().removeAllTextures();
    ASSERT_NE(sprite->getTexture(), nullptr);
    // With the cache emptied, the count of 1 is the sprite's own reference, and that alone keeps
    // the pixels readable.
    EXPECT_EQ(sprite->getTexture()->referenceCount(), 1);
    EXPECT_EQ(sprite->getTexture()->alphaAt(32, 32), 255);
}

TEST_F(SpriteTest, OpacityCascadesToChildren) {
    Sprite* parent = Sprite::create("res/square.png");
    Sprite* child = Sprite::create("res/strip.png");
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(128);
    // The two opacities multiply: 128 × 128 / 255 is about 64.25, shown as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
}

TEST_F(SpriteTest, TheCurrentPictureComesBackAsAFrame) {
    Sprite* sprite = Sprite::create("res/strip.png");
    sprite->setTextureRect(Rect(50, 0, 50, 20));
    // The frame is taken before the picture is swapped. It carries both texture and rectangle, so
    // setting it back restores the right half of the strip together with its file name.
    RefPtr<SpriteFrame> frame = sprite->getSpriteFrame();
    sprite->setTexture("res/square.png");
    sprite->setSpriteFrame(frame.get());
    EXPECT_EQ(sprite->getTextureRect(), Rect(50, 0, 50, 20));
    EXPECT_EQ(sprite->getFileName(), "res/strip.png");
    EXPECT_EQ(sprite->getTexture()->getPixelWidth(), 100);
    // A sprite without a picture has nothing to wrap and gives null instead of an empty frame.
    EXPECT_EQ(Sprite::create()->getSpriteFrame(), nullptr);
}

TEST_F(SpriteTest, CarriesAProgramStateWithFloatUniforms) {
    RefPtr<Sprite> sprite = Sprite::create("res/square.png");
    EXPECT_EQ(sprite->getProgramState(), nullptr);
    auto* state = engine::ProgramState::create("fade_to_white");
    state->setUniformFloat("percent", 0.3f);
    sprite->setProgramState(state);
    stage_.frames(1);  // the sprite's reference keeps the state
    EXPECT_EQ(sprite->getProgramState()->getProgramName(), "fade_to_white");
    EXPECT_FLOAT_EQ(sprite->getProgramState()->getUniformFloat("percent"), 0.3f);
    // A uniform that was not set yields the fallback given by the caller, here -1.
    EXPECT_FLOAT_EQ(sprite->getProgramState()->getUniformFloat("other", -1), -1);
}

}  // namespace
