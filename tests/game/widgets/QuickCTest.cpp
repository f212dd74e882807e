/*
 * Checks the QuickC helpers, which draw random numbers, build lists of numbered names, create
 * sprites, labels, buttons and animations, and fade a picture to white. The plain tests need a
 * stage only for the Director and its random generator, or none at all for the lists. The
 * QuickCTest ones build on a running scene, then tap or run frames to see the effect. Failure
 * cases follow one pattern: the helper returns null and the scene's child count stays as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/actions/Animate.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Animation.h"
#include "engine/render/ProgramState.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemFont.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/GameStage.h"
#include "ui/QuickC.h"

namespace {

using engine::Vec2;
using Texts = std::vector<std::string>;

constexpr const char* kOk = "res/English/ok01_03.png";
constexpr const char* kOkPressed = "res/English/ok02_03.png";
constexpr const char* kYes = "res/English/yes01_03.png";

// A running scene to build on, with the game's search paths.
class QuickCTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        stage.run(scene);
    }

    testing_support::GameStage stage;
    engine::Scene* scene = nullptr;
};

TEST(QuickCRandom, DrawsDistinctValuesWithinTheRange) {
    testing_support::Stage stage;
    for (int i = 0; i < 200; ++i) {
        // Both bounds belong to the range, so 0 and 384 are valid draws.
        const std::vector<int> one = QuickC::getrandom(0, 384, 1);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_GE(one[0], 0);
        EXPECT_LE(one[0], 384);
    }
    // Asking for more values than the range holds gives each value once, here five instead of ten.
    // Sorting removes the random order before the comparison.
    std::vector<int> all = QuickC::getrandom(1, 5, 10);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(QuickC::getrandom(5, 1, 3).empty());
    EXPECT_TRUE(QuickC::getrandom(1, 5, 0).empty());
    EXPECT_EQ(QuickC::getrandom(7, 7, 3), std::vector<int>{7});
}

// The same draws taken from a pool that is built and shrunk element by element.
std::vector<int> poolDraws(int low, int high, int count) {
    // A slow model to compare getrandom() with. It takes one random number per draw and scales it
    // to what is left: from {1, 2, 3, 4, 5} a 0.5 gives index 2 and value 3, then from {1, 2, 4,
    // 5} another 0.5 gives index 2 again but value 4. The order of the remaining values matters,
    // so erase() must not be replaced by a swap with the last element.
    std::vector<int> pool;
    for (int v = low; v <= high; ++v) pool.push_back(v);
    std::vector<int> out;
    for (int i = 0; i < count && !pool.empty(); ++i) {
        const double r = engine::Director::getInstance()->random().nextDouble();
        const auto index = static_cast<std::size_t>(r * static_cast<double>(pool.size()));
        out.push_back(pool[index]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return out;
}

TEST(QuickCRandom, DrawOrderMatchesTakingFromAShrinkingPool) {
    testing_support::Stage stage;
    struct Case {
        int low, high, count;
    };
    // The last two cases empty the range: 41 draws from exactly 41 values, and 9 draws from only
    // 4, where both sides must stop after the fourth.
    for (const Case c : {Case{0, 99, 5}, Case{10, 100, 1}, Case{-20, 20, 41}, Case{0, 3, 9}}) {
        engine::Director::getInstance()->random().seed(77);
        const std::vector<int> drawn = QuickC::getrandom(c.low, c.high, c.count);
        // Seeding again lets the model see the same random sequence. If getrandom() used more than
        // one number per draw, or mapped them differently, the lists would part.
        engine::Director::getInstance()->random().seed(77);
        EXPECT_EQ(drawn, poolDraws(c.low, c.high, c.count)) << c.low << ".." << c.high << " x" << c.count;
    }
}

TEST(QuickCRandom, SingleDrawsAreEvenAndWideRangesCostNothing) {
    testing_support::Stage stage;
    std::vector<int> counts(6, 0);
    for (int i = 0; i < 6000; ++i) counts[static_cast<std::size_t>(QuickC::getrandom(1, 6, 1)[0] - 1)]++;
    // 6000 draws over 6 values average 1000 each with a standard deviation of about 29, so a
    // margin of 150 is more than five deviations and chance alone will hardly exceed it.
    for (int n : counts) EXPECT_NEAR(n, 1000, 150);
    // This range has 2^32 values, more than an int can count, and listing them as four-byte ints
    // would take 16 GiB. The draw therefore has to work without building the pool. The set drops
    // duplicates, so a size of 4 proves the values distinct.
    const std::vector<int> wide = QuickC::getrandom(INT_MIN, INT_MAX, 4);
    EXPECT_EQ(std::set<int>(wide.begin(), wide.end()).size(), 4u);
}

TEST(QuickCLists, NumberTextsAndPaths) {
    struct Case {
        int a, b;
        bool pad;
        Texts expected;
    };
    // The order of the bounds sets the direction, and both ends are included. Padding goes to the
    // width of the longer bound: 8 to 10 gives "08", while 5 to 5 stays "5".
    const Case cases[] = {
        {3, 1, false, {"3", "2", "1"}},
        {8, 10, true, {"08", "09", "10"}},
        {10, 8, true, {"10", "09", "08"}},
        {5, 5, true, {"5"}},
        {-1, 1, false, {"-1", "0", "1"}},
        {98, 100, false, {"98", "99", "100"}},
    };
    for (const Case& c : cases) EXPECT_EQ(QuickC::vectorCreate(c.a, c.b, c.pad), c.expected) << c.a << ".." << c.b;

    const Texts twelve = QuickC::vectorCreate(1, 12, true);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve.front(), "01");
    EXPECT_EQ(twelve[8], "09");
    EXPECT_EQ(twelve.back(), "12");

    // Padding is on but has no effect here, as each number already has the full width of one
    // digit.
    EXPECT_EQ(QuickC::vectorCreatePath("P", 1, 3, "S", true), (Texts{"P1S", "P2S", "P3S"}));
    // Each range is padded to its own width.
    EXPECT_EQ(QuickC::vectorCreatePath("a/", 1, 2, 9, 10, ".png", true),
              (Texts{"a/1.png", "a/2.png", "a/09.png", "a/10.png"}));
    EXPECT_EQ(QuickC::vectorAddPath("<", {"x", ""}, ">"), (Texts{"<x>", "<>"}));
}

TEST_F(QuickCTest, AddSpritePlacesItOnTheParentOrNowhere) {
    engine::Sprite* sprite = QuickC::addSprite(kOk, 100, 200, 7, scene);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), scene);
    EXPECT_EQ(sprite->getLocalZOrder(), 7);
    EXPECT_EQ(sprite->getPosition(), Vec2(100, 200));
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 310);

    // With no parent to hold the sprite, the RefPtr keeps the reference while the checks read it.
    engine::RefPtr<engine::Sprite> loose(QuickC::addSprite(kOk, 1, 2, 0, nullptr));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->getParent(), nullptr);

    engine::Sprite* empty = QuickC::addSprite("", 5, 6, 0, scene);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);

    // Counted after the additions above, so that only the failed call could change it.
    const std::size_t children = scene->getChildrenCount();
    EXPECT_EQ(QuickC::addSprite("res/nothing/here.png", 1, 2, 0, scene), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), children);
}

TEST_F(QuickCTest, AddSpriteCacheTakesNamedFrames) {
    engine::SpriteFrame* frame = engine::SpriteFrame::createWithFile(kYes);
    ASSERT_NE(frame, nullptr);
    // The cache is searched by this key, not by the path of the picture, so the frame has to be
    // registered before addSpriteCache() can find it.
    engine::Director::getInstance()->getSpriteFrameCache().addSpriteFrame(frame, "yes.png");
    engine::Sprite* sprite = QuickC::addSpriteCache("yes.png", 10, 20, 3, scene);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), scene);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 160);
    const std::size_t children = scene->getChildrenCount();
    EXPECT_EQ(QuickC::addSpriteCache("missing.png", 0, 0, 0, scene), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), children);
}

TEST_F(QuickCTest, AddLabelTTFIsBlackAndTopLeftAligned) {
    engine::Label* label = QuickC::addLabelTTF("two\nlines", 300, 400, scene, 24, 4, "fonts/WRYH.ttf");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), scene);
    EXPECT_EQ(label->getLocalZOrder(), 4);
    EXPECT_EQ(label->getPosition(), Vec2(300, 400));
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlign::Left);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlign::Top);
    EXPECT_FLOAT_EQ(label->getFontSize(), 24);
    EXPECT_EQ(label->getLines().size(), 2u);

    const std::size_t children = scene->getChildrenCount();
    // Emptied first, so that the message found below can only come from this call.
    stage.clearLog();
    EXPECT_EQ(QuickC::addLabelTTF("x", 0, 0, scene, 24, 0, "fonts/none.ttf"), nullptr);
    EXPECT_TRUE(stage.logged("Quick::addLabelTTF fail"));
    EXPECT_EQ(scene->getChildrenCount(), children);
}

TEST_F(QuickCTest, ImageButtonSitsInItsOwnMenuAndCallsBack) {
    engine::Ref* pressed = nullptr;
    int calls = 0;
    engine::Menu* menu = QuickC::addMenuImage(kOk, kOkPressed, 384, 300, 6, scene,
                                              [&](engine::Ref* item) {
                                                  pressed = item;
                                                  ++calls;
                                              },
                                              true);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), scene);
    EXPECT_EQ(menu->getLocalZOrder(), 6);
    // A menu at the origin leaves the item's position equal to scene coordinates, which is why the
    // taps below can use 384 and 300 directly.
    EXPECT_EQ(menu->getPosition(), Vec2(0, 0));
    ASSERT_EQ(menu->getChildrenCount(), 1u);
    auto* item = dynamic_cast<engine::MenuItemImage*>(menu->getChildren()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getPosition(), Vec2(384, 300));
    // The normal picture doubles as the disabled one.
    auto* disabled = dynamic_cast<engine::Sprite*>(item->getDisabledImage());
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->getFileName(), kOk);

    // Half the picture is 155 by 55.5, so an offset of (150, 50) still hits it, whereas 160 to the
    // side misses by 5.
    stage.tap(Vec2(384 + 150, 300 + 50));  // inside the 310 x 111 picture
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pressed, item);
    stage.tap(Vec2(384 + 160, 300));  // just outside
    EXPECT_EQ(calls, 1);
}

TEST_F(QuickCTest, ImageButtonWithoutCallbackIsSilent) {
    engine::Menu* menu = QuickC::addMenuImage(kOk, kOkPressed, "", 200, 200, 1, scene, nullptr, false);
    ASSERT_NE(menu, nullptr);
    // Nothing is there to be called, so the tap must simply pass without a crash and leave the
    // menu in place.
    stage.tap(Vec2(200, 200));
    stage.frames(1);
    EXPECT_EQ(menu->getParent(), scene);
}

TEST_F(QuickCTest, CacheImageButtonUsesFrames) {
    auto& frames = engine::Director::getInstance()->getSpriteFrameCache();
    // Both names have to be in the cache before the button is built from them.
    frames.addSpriteFrame(engine::SpriteFrame::createWithFile(kYes), "yes01");
    frames.addSpriteFrame(engine::SpriteFrame::createWithFile("res/English/yes02_03.png"), "yes02");
    int calls = 0;
    engine::Menu* menu =
        QuickC::addMenuCacheImage("yes01", "yes02", 100, 100, 2, scene, [&](engine::Ref*) { ++calls; }, false);
    ASSERT_NE(menu, nullptr);
    auto* item = dynamic_cast<engine::MenuItemImage*>(menu->getChildren().at(0));
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->getContentSize().width, 160);
    stage.tap(Vec2(100, 100));
    EXPECT_EQ(calls, 1);
}

TEST_F(QuickCTest, TextButtonIsRedArialFortyOnZTen) {
    int calls = 0;
    engine::Menu* menu = QuickC::addMenuFont("Start", 384, 600, scene, [&](engine::Ref*) { ++calls; });
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getLocalZOrder(), 10);
    // The font name and size are read from static settings shared by all font items, not from this
    // item. The reset at the end of the test keeps Arial 40 from reaching items created later in
    // the same process.
    EXPECT_EQ(engine::MenuItemFont::getFontName(), "Arial");
    EXPECT_FLOAT_EQ(engine::MenuItemFont::getFontSize(), 40);
    auto* item = dynamic_cast<engine::MenuItemFont*>(menu->getChildren().at(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getString(), "Start");
    EXPECT_EQ(item->getColor(), (engine::Color3B{255, 0, 0}));
    auto* label = dynamic_cast<engine::Label*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getFontSize(), 40);
    stage.tap(Vec2(384, 600));
    EXPECT_EQ(calls, 1);
    engine::MenuItemFont::resetSettings();
}

TEST_F(QuickCTest, AnimateShowsTheFilesAndRestores) {
    const Texts files = {kYes, "res/English/no01_03.png", kOkPressed};
    engine::Sprite* sprite = QuickC::addSprite(kOk, 384, 683, 1, scene);
    ASSERT_NE(sprite, nullptr);
    engine::Animate* animate = QuickC::createAnimate(files, 0.1f, true);
    ASSERT_NE(animate, nullptr);
    ASSERT_EQ(animate->getAnimation()->getFrames().size(), 3u);
    EXPECT_EQ(animate->getAnimation()->getFrames()[1]->getFileName(), files[1]);
    EXPECT_FLOAT_EQ(animate->getAnimation()->getDelayPerFrame(), 0.1f);
    // Creating the animation starts nothing; it runs only once a sprite is given it.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    sprite->runAction(animate);
    // Three pictures at 0.1 s last 18 frames. After 3 frames the first one is showing, and 40 more
    // run well past the end, where the flag decides between the sprite's own picture and the last
    // file.
    stage.frames(3);
    EXPECT_EQ(sprite->getFileName(), files[0]);
    stage.frames(40);
    EXPECT_EQ(sprite->getFileName(), kOk);

    engine::Sprite* other = QuickC::addSprite(kOk, 384, 683, 1, scene);
    other->runAction(QuickC::createAnimate(files, 0.1f, false));
    stage.frames(40);
    EXPECT_EQ(other->getFileName(), files[2]);
}

TEST_F(QuickCTest, AnimatureStartsTheAnimationOrLogsAMissingFile) {
    engine::Armature* armature = QuickC::addAnimature("jiayi", "res/ani/jiayi/jiayi.ExportJson", 0, scene, 192, 50, 5, 9);
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getParent(), scene);
    EXPECT_EQ(armature->getLocalZOrder(), 5);
    EXPECT_EQ(armature->getTag(), 9);
    EXPECT_EQ(armature->getPosition(), Vec2(192, 50));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementIndex(), 0);
    EXPECT_TRUE(armature->getAnimation()->isPlaying());

    const std::size_t children = scene->getChildrenCount();
    stage.clearLog();
    EXPECT_EQ(QuickC::addAnimature("ghost", "res/ani/ghost/ghost.ExportJson", 0, scene, 0, 0, 0, 0), nullptr);
    // The text is matched as it is spelled here, so a change to the logged message needs the same
    // change in this line.
    EXPECT_TRUE(stage.logged("armture ghost not exsit"));
    EXPECT_EQ(scene->getChildrenCount(), children);
}

void writeArmature(const std::string& path, int bones) {
    // The root counts as the first bone, so the loop adds bones - 1 children: 3 gives root, b1 and
    // b2, and 1 gives the root alone.
    std::string list = R"({"name": "root"})";
    for (int i = 1; i < bones; ++i) list += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "root"})";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk when the function returns and can be loaded at once.
    std::ofstream(path) << R"({"version": 1, "armatures": [{"name": "probe", "bones": [)" << list
                        << R"(], "animations": [{"name": "idle", "duration": 10, "frameRate": 60, "loop": true,
                               "transition": 0, "tracks": {}}]}]})";
}

TEST_F(QuickCTest, AnimatureReadsAChangedDescriptionAnew) {
    const std::string path = (stage.writableDir() / "probe.ExportJson").string();
    writeArmature(path, 1);
    engine::Armature* first = QuickC::addAnimature("probe", path, 0, scene, 0, 0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getBoneCount(), 1u);
    // Same path and same armature name, different content: a description kept from the first load
    // would again give one bone. The first armature must keep its single bone, as it was built
    // before the change.
    writeArmature(path, 3);
    engine::Armature* second = QuickC::addAnimature("probe", path, 0, scene, 0, 0, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getBoneCount(), 3u);
    EXPECT_EQ(first->getBoneCount(), 1u);
}

// The uniform each frame, with repeats dropped.
std::vector<float> percentSteps(testing_support::Stage& stage, const engine::ProgramState& state, int frames) {
    // The value before the first frame opens the list, so n steps give n + 1 entries. Only
    // neighbouring repeats are dropped; a value that came back later would be listed again.
    std::vector<float> seen{state.getUniformFloat("percent", -1)};
    for (int i = 0; i < frames; ++i) {
        stage.frames(1);
        const float p = state.getUniformFloat("percent", -1);
        if (p != seen.back()) seen.push_back(p);
    }
    return seen;
}

TEST_F(QuickCTest, WhiteningOverOneSecondTakesTenSteps) {
    engine::Sprite* sprite = QuickC::addSprite(kOk, 384, 683, 1, scene);
    QuickC::gradientToWhite(sprite, 1.0f);
    engine::ProgramState* state = sprite->getProgramState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getProgramName(), "X__GRAY");
    // 90 frames are 1.5 s, half a second more than the fade, so a step too many would show up as
    // well.
    const std::vector<float> seen = percentSteps(stage, *state, 90);
    ASSERT_EQ(seen.size(), 11u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], 0.1f * static_cast<float>(i), 1e-5f) << i;
    // Compared exactly, unlike the steps before it: adding 0.1f ten times in float ends slightly
    // above 1, so the last value has to come out as 1 itself.
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getProgramState(), state);
}

// The step count is (int)(duration / 0.1) in double precision, where 0.7 s is 6.99... steps.
TEST_F(QuickCTest, WhiteningStepCountTruncatesTheDurationInTenths) {
    struct Case {
        float seconds;
        std::size_t steps;
    };
    // The float is widened first, which decides the rounding: 0.3f lies just above 0.3 and gives 3
    // steps, while 0.7f, 0.9f and 1.4f lie just below and lose one, giving 6, 8 and 13. 2.5f is
    // exact and gives 25.
    constexpr Case kCases[] = {{0.3f, 3}, {0.7f, 6}, {0.9f, 8}, {1.0f, 10}, {1.4f, 13}, {2.5f, 25}, {10.0f, 100}};
    for (const Case& c : kCases) {
        engine::Sprite* sprite = QuickC::addSprite(kOk, 384, 683, 1, scene);
        QuickC::gradientToWhite(sprite, c.seconds);
        const int frames = static_cast<int>(c.seconds * 60) + 30;
        const std::vector<float> seen = percentSteps(stage, *sprite->getProgramState(), frames);
        // One entry more than the steps, for the starting value of 0.
        EXPECT_EQ(seen.size(), c.steps + 1) << c.seconds;
        EXPECT_EQ(seen.back(), 1.0f) << c.seconds;
        EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u) << c.seconds;
        sprite->removeFromParent();
    }
}

TEST_F(QuickCTest, WhiteningShorterThanAStepNeverMoves) {
    engine::Sprite* sprite = QuickC::addSprite(kOk, 384, 683, 1, scene);
    QuickC::gradientToWhite(sprite, 0.05f);
    ASSERT_NE(sprite->getProgramState(), nullptr);
    // 0.05 / 0.1 truncates to 0 steps, so the state is set up but no action runs and the value
    // stays at 0.
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(percentSteps(stage, *sprite->getProgramState(), 30), std::vector<float>{0.0f});

    // A second whitening replaces the first one's state.
    QuickC::gradientToWhite(sprite, 0.3f);
    // The state is fetched from the sprite again, because the second call has put a new one in
    // place. Three steps give 0, 1/3, 2/3 and 1.
    const std::vector<float> seen = percentSteps(stage, *sprite->getProgramState(), 30);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_NEAR(seen[1], 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(seen.back(), 1.0f);
}

TEST_F(QuickCTest, WhiteningLeavesNodesWithoutPictureAlone) {
    engine::Node* node = engine::Node::create();
    scene->addChild(node);
    // A plain node has no picture to fade, so no action may be started on it; a null node must be
    // accepted without a crash.
    QuickC::gradientToWhite(node, 1.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    QuickC::gradientToWhite(nullptr, 1.0f);
}

}  // namespace
