/*
 * These tests check that the director's frame cache hands back the very objects stored under a
 * name and keeps them alive by itself, and that no frame is made without a texture.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/SpriteFrameCache.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::Rect;
using engine::SpriteFrame;
using engine::Texture2D;
using testing_support::Stage;

TEST(SpriteFrameCache, KeepsFramesByNameUntilRemoved) {
    Stage stage;
    auto& cache = Director::getInstance()->getSpriteFrameCache();
    // Opaque at (0, 0) and (1, 1), clear elsewhere, so the two one-pixel columns differ.
    const std::uint32_t pixels[4] = {0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu};
    Texture2D* texture = Texture2D::createWithPixels(pixels, 2, 2);
    SpriteFrame* left = SpriteFrame::create(texture, Rect(0, 0, 1, 2));
    SpriteFrame* right = SpriteFrame::create(texture, Rect(1, 0, 1, 2));
    cache.addSpriteFrame(left, "digit_0");
    cache.addSpriteFrame(right, "digit_1");
    stage.frames(1);  // the frames now live only in the cache

    ASSERT_EQ(cache.getSpriteFrameByName("digit_0"), left);
    // Reading a pixel through the frame after the pool has drained shows that the frame still
    // holds its texture.
    EXPECT_EQ(left->getTexture()->alphaAt(0, 0), 255);
    EXPECT_EQ(cache.getSpriteFrameByName("digit_1")->getRect(), Rect(1, 0, 1, 2));
    EXPECT_EQ(cache.getSpriteFrameByName("digit_2"), nullptr);

    // Adding under a taken name replaces the entry; it neither fails nor keeps the old frame.
    cache.addSpriteFrame(right, "digit_0");
    EXPECT_EQ(cache.getSpriteFrameByName("digit_0"), right);
    cache.removeSpriteFrameByName("digit_0");
    EXPECT_FALSE(cache.isSpriteFrameCached("digit_0"));
    EXPECT_TRUE(cache.isSpriteFrameCached("digit_1"));
    cache.removeSpriteFrames();
    EXPECT_EQ(cache.size(), 0u);
}

TEST(SpriteFrame, NeedsATexture) {
    Stage stage;
    EXPECT_EQ(SpriteFrame::create(nullptr, Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(SpriteFrame::createWithFile("nowhere.png"), nullptr);
}

}  // namespace
