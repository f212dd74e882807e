/*
 * Plays the three welcome pages frame by frame and checks at chosen moments which layer exists and
 * where its nodes are. SetUp writes a language file, creates the scene and runs it; until() then
 * advances to a time counted from that start. The tests read page layers that come and go with
 * time, so pointers to a layer's children are used only while that page is up. One test leaves the
 * fixture out, because it needs a start without a language file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "game/homescreen/HomeProbe.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/welcome/WelcomePage.h"
#include "support/GameStage.h"

namespace {

using engine::Vec2;
using homescreen::childrenOf;
using testing_support::GameStage;

// Null without a running scene or when that scene is empty, so a dynamic_cast on the result gives
// null as well.
engine::Node* firstLayerOfRunningScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene && !scene->getChildren().empty() ? scene->getChildren().front() : nullptr;
}

// The welcome pages as the first scene, on a frame whose visible height is 1024.
class Welcome : public ::testing::Test {
protected:
    void SetUp() override {
        auto& files = engine::Director::getInstance()->getFileUtils();
        const engine::ValueVector folders = {engine::Value("Chinese/"), engine::Value("English/"),
                                             engine::Value("German/")};
        // Has to be written before createScene(), since the tests expect the pages to come up with
        // this choice. Index 2 counts from zero and selects "German/".
        ASSERT_TRUE(files.writeValueMapToFile({{"CurLanguage", engine::Value(2)}, {"LanguageArr", engine::Value(folders)}},
                                              files.getWritablePath() + "Language.plist"));
        engine::Scene* scene = WelcomePage::createScene();
        ASSERT_EQ(scene->getChildrenCount(), 1u);
        page = dynamic_cast<WelcomePage*>(scene->getChildren().front());
        ASSERT_NE(page, nullptr);
        stage.run(scene);
    }

    // Runs frames until `seconds` of the pages have passed.
    void until(float seconds) {
        // Times are absolute and rounded to whole frames at 60 a second: until(1.9f) stops at
        // frame 114, and until(2.6f) then runs 156 - 114 = 42 more. Calls must therefore go
        // forward in time; repeating a time runs no frames.
        const int frame = static_cast<int>(seconds * 60 + 0.5f);
        stage.frames(frame - done);
        done = frame;
    }

    GameStage stage{engine::Size(768, 1024)};
    WelcomePage* page = nullptr;
    int done = 0;
};

TEST_F(Welcome, PageOneRevealsItsLinesBehindTheStarFromTheTopOfTheVisibleArea) {
    EXPECT_FLOAT_EQ(page->visibleHeight, 1024);
    EXPECT_EQ(page->languageFolder, "German/");
    ASSERT_NE(page->page1Layer, nullptr);
    const auto lines = childrenOf<engine::Sprite>(page->page1Layer);
    ASSERT_EQ(lines.size(), 3u);
    // Offsets of 100, 250 and 400 from the top of the 1024 high area.
    const float ys[] = {924, 774, 624};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]->getFileName(), "German/zi0" + std::to_string(i + 1) + "_03.png");
        EXPECT_EQ(lines[i]->getPosition(), Vec2(384, ys[i]));
        EXPECT_EQ(lines[i]->getOpacity(), 0);
    }
    const auto stars = childrenOf<engine::Armature>(page->page1Layer);
    ASSERT_EQ(stars.size(), 1u);
    engine::Armature* star = stars.front();
    EXPECT_EQ(star->getPosition(), Vec2(50, 924));
    EXPECT_EQ(star->getLocalZOrder(), 30);

    // Each line starts to show once the star has crossed it, and only then.
    struct Moment {
        float at;
        int shownLines;
    };
    // The entry at 7.5 repeats the count of 5.2 to prove that the third line is still hidden
    // shortly before the star ends its run.
    for (const Moment& m : {Moment{1.9f, 0}, Moment{2.6f, 1}, Moment{5.2f, 2}, Moment{7.5f, 2}, Moment{8.05f, 3}}) {
        SCOPED_TRACE(m.at);
        until(m.at);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i]->getOpacity() > 0, i < m.shownLines) << i;
    }
    EXPECT_NEAR(star->getPosition().x, 720, 0.01);
    EXPECT_NEAR(star->getPosition().y, 624, 0.01);
    EXPECT_EQ(page->page2Layer, nullptr);
}

TEST_F(Welcome, PageTwoDropsItsPicturesInTurnThenPageThreeFiresWorksInTheLeftHalf) {
    until(8.15f);
    EXPECT_EQ(page->page1Layer, nullptr);
    ASSERT_NE(page->page2Layer, nullptr);
    const auto pictures = childrenOf<engine::Sprite>(page->page2Layer);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0]->getFileName(), "German/zi04_03.png");
    // Well above the visible 1024, so the pictures start out of sight.
    for (engine::Sprite* picture : pictures) EXPECT_EQ(picture->getPositionY(), 1600);
    // Each drops to its place, rises 100 and drops back, the next one two seconds later.
    struct Moment {
        float at;
        int picture;
        Vec2 place;
    };
    // Sorted by time because until() cannot go back. Page two starts at 8.1, so picture 0 lands at
    // 9.1, is 100 higher at 9.6 and is back at 714 by 11.6. That last moment is shared with
    // picture 1 at its own high point, which shows the sequences overlap.
    const Moment moments[] = {
        {8.1f + 1.0f, 0, {400, 714}}, {8.1f + 1.5f, 0, {400, 814}}, {8.1f + 3.0f, 1, {260, 390}},
        {8.1f + 3.5f, 1, {260, 490}}, {8.1f + 3.5f, 0, {400, 714}}, {8.1f + 5.0f, 2, {384, 31}},
        {8.1f + 5.5f, 2, {384, 131}}, {8.1f + 5.5f, 1, {260, 390}},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.at);
        until(m.at);
        EXPECT_NEAR(pictures[m.picture]->getPositionX(), m.place.x, 0.01) << m.picture;
        EXPECT_NEAR(pictures[m.picture]->getPositionY(), m.place.y, 0.5) << m.picture;
    }

    until(14.1f + 0.55f);
    EXPECT_EQ(page->page2Layer, nullptr);
    ASSERT_NE(page->page3Layer, nullptr);
    EXPECT_EQ(page->page3Layer->getLocalZOrder(), 3);
    const auto icons = childrenOf<engine::Sprite>(page->page3Layer);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons.front()->getFileName(), "guide/ICON_512.png");
    EXPECT_FLOAT_EQ(icons.front()->getScale(), 1.0f);

    const auto effects = childrenOf<engine::ParticleSystem>(page->page3Layer);
    ASSERT_EQ(effects.size(), 9u);
    int random = 0;
    for (engine::ParticleSystem* effect : effects) {
        EXPECT_EQ(effect->getLocalZOrder(), 5);
        if (effect->getFileName().find("yanhua01.plist") == std::string::npos) continue;
        ++random;
        const Vec2 at = effect->getPosition();
        // The bounds keep 10 from each edge of the left half: 384 - 10 = 374 across and 1024 - 10
        // = 1014 up.
        EXPECT_GE(at.x, 10);
        EXPECT_LE(at.x, 374);
        EXPECT_GE(at.y, 10);
        EXPECT_LE(at.y, 1014);
    }
    // Without this count the loop would also pass if no file name matched and no position was
    // checked.
    EXPECT_EQ(random, 6);
}

TEST_F(Welcome, TheHomeSceneTakesOver16point6SecondsAfterThePagesStart) {
    EXPECT_FLOAT_EQ(WelcomePage::kDuration, 16.6f);
    // Frame 990, six short of the change at 16.6 s; the next stop is frame 1002, six past it.
    until(16.5f);
    EXPECT_EQ(firstLayerOfRunningScene(), page);
    until(16.7f);
    EXPECT_NE(dynamic_cast<Home*>(firstLayerOfRunningScene()), nullptr);
    // Touches never mattered, and the new scene runs on.
    stage.frames(2);
}

TEST(WelcomePictures, WithoutALanguageFileThePicturesComeWithoutAFolder) {
    // A stage of its own instead of the fixture, whose SetUp would write the language file.
    GameStage stage;
    engine::Scene* scene = WelcomePage::createScene();
    stage.run(scene);
    auto* page = dynamic_cast<WelcomePage*>(scene->getChildren().front());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->languageFolder, "");
    ASSERT_NE(page->page1Layer, nullptr);
    const auto lines = childrenOf<engine::Sprite>(page->page1Layer);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->getFileName(), "zi01_03.png");
    EXPECT_NE(lines[0]->getTexture(), nullptr);
}

}  // namespace
