/*
 * Checks which part of a sprite a progress timer shows at a given percentage, and how progress
 * actions move that percentage over time. The shape tests set the timer's properties, ask for the
 * visible polygon and reduce it to a bounding rectangle and, for the radial type, an area. The
 * action tests step the stage partway and then past the end, reading the percentage at each stop.
 * The fixture supplies two white pictures and a running scene, which the actions need to advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "engine/actions/ProgressFromTo.h"
#include "engine/actions/ProgressTo.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::ProgressFromTo;
using engine::ProgressTimer;
using engine::ProgressTo;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::Vec2;
using testing_support::Stage;

Rect bounds(const std::vector<Vec2>& polygon) {
    // An empty polygon gives a zero rectangle, the expected value of the radial case at 0 %.
    if (polygon.empty()) return {};
    // Starting from the first point rather than 0 keeps a shape that lies away from the origin
    // from being stretched to it.
    float x0 = polygon[0].x, x1 = x0, y0 = polygon[0].y, y1 = y0;
    for (const Vec2& p : polygon) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3);
}

// Sums the cross products of neighbouring corners and halves the total. A 50 x 50 square at the
// origin sums to 5000 and gives 2500. The sign depends on the winding, so it is dropped.
float area(const std::vector<Vec2>& polygon) {
    float twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2& a = polygon[i];
        // The remainder joins the last corner back to the first, which closes the outline.
        const Vec2& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

class ProgressTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the writable folder the resource folder, so that sprites find the pictures written
        // below by their bare names.
        testing_support::useResourceDir(stage_.writableDir());
        for (auto [name, w, h] : {std::tuple{"bar.png", 100, 40}, std::tuple{"dial.png", 100, 100}}) {
            ASSERT_FALSE(testing_support::writePng(stage_.writableDir(), name, w, h, [](int, int) {
                             return engine::Color4B{255, 255, 255, 255};
                         }).empty());
        }
        scene_ = engine::Scene::create();
        stage_.run(scene_);
    }
    ProgressTimer* timer(const char* file) {
        ProgressTimer* t = ProgressTimer::create(Sprite::create(file));
        scene_->addChild(t);
        return t;
    }

    Stage stage_;
    engine::Scene* scene_ = nullptr;
};

TEST_F(ProgressTimerTest, WrapsASpriteAndTakesItsSize) {
    ProgressTimer* t = timer("bar.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getContentSize(), Size(100, 40));
    EXPECT_EQ(t->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getSprite()->getFileName(), "bar.png");
    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);

    struct Case {
        float set, read;
    };
    // Values are held within 0 to 100 and fractions are kept. NaN compares false with any number,
    // so it needs a defined outcome of its own, which is 0.
    for (const Case& c : {Case{-5, 0}, Case{0.1f, 0.1f}, Case{42, 42}, Case{250, 100}, Case{NAN, 0}}) {
        t->setPercentage(c.set);
        EXPECT_FLOAT_EQ(t->getPercentage(), c.read) << c.set;
    }
}

TEST_F(ProgressTimerTest, ABarGrowsFromItsMidpointAlongTheChangeRate) {
    ProgressTimer* t = timer("bar.png");  // 100 × 40
    t->setType(ProgressTimer::Type::Bar);
    struct Case {
        const char* name;
        Vec2 midpoint, rate;
        float percent;
        bool reverse;
        Rect shown;
    };
    const Case cases[] = {
        {"from the bottom", {0.5f, 0}, {0, 1}, 25, false, Rect(0, 0, 100, 10)},
        {"from the left", {0, 0.5f}, {1, 0}, 40, false, Rect(0, 0, 40, 40)},
        {"from the right", {1, 0.5f}, {1, 0}, 30, false, Rect(70, 0, 30, 40)},
        {"from the centre", {0.5f, 0.5f}, {1, 1}, 50, false, Rect(25, 10, 50, 20)},
        {"reversed", {0, 0.5f}, {1, 0}, 40, true, Rect(60, 0, 40, 40)},
        {"full", {0, 0.5f}, {1, 0}, 100, false, Rect(0, 0, 100, 40)},
        {"fixed", {0, 0.5f}, {0, 0}, 0, false, Rect(0, 0, 100, 40)},
    };
    // The cases share one timer, so each sets all four properties. With a rate of 1 the side
    // shrinks to the percentage and leaves its gap in proportion to the midpoint: 30 % from the
    // right keeps 30 of 100 and starts at 70. With a rate of 0 the side stays whole, even at 0 %.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->setMidpoint(c.midpoint);
        t->setBarChangeRate(c.rate);
        t->setReverseDirection(c.reverse);
        t->setPercentage(c.percent);
        expectNear(bounds(t->getVisibleArea()), c.shown);
    }
    // The last case left a rate of (0, 0), which would show the full picture at 0 %. With width
    // changing again, nothing is shown and the polygon has no points.
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(0);
    EXPECT_TRUE(t->getVisibleArea().empty());
}

TEST_F(ProgressTimerTest, ARadialTimerSweepsClockwiseFromTwelve) {
    ProgressTimer* t = timer("dial.png");  // 100 × 100, turning about its centre
    t->setType(ProgressTimer::Type::Radial);
    struct Case {
        float percent;
        bool reverse;
        float area;
        Rect shown;
    };
    const Case cases[] = {
        {0, false, 0, Rect()},
        {12.5f, false, 1250, Rect(50, 50, 50, 50)},
        {25, false, 2500, Rect(50, 50, 50, 50)},
        {37.5f, false, 3750, Rect(50, 0, 50, 100)},
        {50, false, 5000, Rect(50, 0, 50, 100)},
        {75, false, 7500, Rect(0, 0, 100, 100)},
        {100, false, 10000, Rect(0, 0, 100, 100)},
        {25, true, 2500, Rect(0, 50, 50, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << (c.reverse ? " reversed" : ""));
        t->setReverseDirection(c.reverse);
        t->setPercentage(c.percent);
        const auto polygon = t->getVisibleArea();
        // Bounds alone cannot tell 12.5 % from 25 %, as both fill the top right quarter. The areas
        // can: one eighth of 10000 is 1250, one quarter is 2500.
        EXPECT_NEAR(area(polygon), c.area, 0.5);
        expectNear(bounds(polygon), c.shown);
    }
}

TEST_F(ProgressTimerTest, ProgressToGoesFromTheCurrentValueToTheTarget) {
    ProgressTimer* t = timer("bar.png");
    t->setPercentage(50);
    t->runAction(ProgressTo::create(1.0f, 100));
    stage_.seconds(0.5f);
    // Halfway from 50 to 100. The tolerance is below one frame's step of 50/60, so being a frame
    // off would fail.
    EXPECT_NEAR(t->getPercentage(), 75, 0.5);
    stage_.seconds(0.6f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 100);
    // A finished action is taken off its target, so nothing keeps writing the percentage.
    EXPECT_EQ(t->getNumberOfRunningActions(), 0u);

    // A second run starts where the first left off.
    t->runAction(ProgressTo::create(0.5f, 0));
    stage_.seconds(0.25f);
    EXPECT_NEAR(t->getPercentage(), 50, 1);
    stage_.seconds(0.3f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 0);
}

TEST_F(ProgressTimerTest, ProgressFromToStartsAtItsOwnValue) {
    ProgressTimer* t = timer("bar.png");
    t->setPercentage(20);
    t->runAction(ProgressFromTo::create(30.0f, 100, 0));
    stage_.frames(1);
    // The 20 set before is ignored. One frame of a 30 s run moves 100/1800, about 0.06, so the
    // value is still almost 100.
    EXPECT_NEAR(t->getPercentage(), 100, 0.1);
    stage_.seconds(15);
    EXPECT_NEAR(t->getPercentage(), 50, 0.2);
    stage_.seconds(15.1f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 0);
}

TEST_F(ProgressTimerTest, PausedProgressHoldsItsValue) {
    ProgressTimer* t = timer("bar.png");
    t->setPercentage(0.1f);
    t->runAction(ProgressTo::create(0.9f, 10));
    stage_.seconds(0.45f);
    const float held = t->getPercentage();
    // Half of the way from 0.1 to 10 is 0.1 + 9.9/2 = 5.05.
    EXPECT_NEAR(held, 5.05f, 0.2);
    t->pauseActions();
    // Longer than the whole action, so a clock that ran on during the pause would show in the next
    // check.
    stage_.seconds(2);
    EXPECT_FLOAT_EQ(t->getPercentage(), held);
    t->resumeActions();
    stage_.seconds(0.5f);
    EXPECT_FLOAT_EQ(t->getPercentage(), 10);
}

TEST_F(ProgressTimerTest, OtherTargetsAreLeftAlone) {
    Sprite* sprite = Sprite::create("bar.png");
    scene_->addChild(sprite);
    // A plain sprite has no percentage. The actions must still run out their time and end, leaving
    // the sprite as it was.
    sprite->runAction(ProgressTo::create(0.2f, 100));
    sprite->runAction(ProgressFromTo::create(0.2f, 0, 100));
    stage_.seconds(0.3f);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getContentSize(), Size(100, 40));
}

}  // namespace
