/*
 * Drives the box screen through taps and simulated time and checks its visible state against the
 * stored box count. Parameterised tests cover the digit row and the ways into the shop; the others
 * follow one opening from the tap, through the animation, to the opened box and back. The count
 * drops at the hand-over and not at the tap, so the tests read it on both sides of that moment.
 */
#include <string>
#include <vector>

#include "BoxesFixture.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/scene/Armature.h"
#include "engine/scene/Menu.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "screens/shop/shangchengLayer.h"

namespace {

using boxes::BoxesTest;
using boxes::data;
using homescreen::childrenOf;

// One box count with the row it must produce; xs and digits run in parallel, one entry per sprite
// from left to right.
struct DigitCase {
    const char* name;
    int boxes;
    // Cells are 40 wide and centred on 384, so x = 384 - 20 * n + 40 * i for n digits: one digit
    // sits at 364, four start at 304.
    std::vector<float> xs;
    std::vector<int> digits;
};

class BoxDigits : public BoxesTest, public ::testing::WithParamInterface<DigitCase> {};

TEST_P(BoxDigits, TheCountIsARowOfSheetCellsCentredUnderTheBox) {
    const DigitCase& c = GetParam();
    openBoxScreen(c.boxes);
    const std::vector<engine::Sprite*>& row = screen()->boxDigitSprites;
    // This has to stop the test on a mismatch, since the loop indexes the expected lists by the
    // row's own size.
    ASSERT_EQ(row.size(), c.xs.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        EXPECT_EQ(row[i]->getPosition(), engine::Vec2(c.xs[i], H() / 2 - 220)) << i;
        // The sheet holds the digits side by side from 0, so digit 3 is cut out at x = 120.
        EXPECT_EQ(row[i]->getTextureRect(), engine::Rect(40.0f * static_cast<float>(c.digits[i]), 0, 40, 70)) << i;
        EXPECT_EQ(row[i]->getLocalZOrder(), 2);
        EXPECT_EQ(row[i]->getParent(), screen());
    }
}

// Zero still draws a digit, and a count above four digits is shown as 9999, which keeps the row at
// four sprites.
INSTANTIATE_TEST_SUITE_P(Counts, BoxDigits,
                         ::testing::Values(DigitCase{"Zero", 0, {364}, {0}}, DigitCase{"Seven", 7, {364}, {7}},
                                           DigitCase{"FourDigits", 1234, {304, 344, 384, 424}, {1, 2, 3, 4}},
                                           DigitCase{"AboveTheMost", 12345, {304, 344, 384, 424}, {9, 9, 9, 9}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShopCase {
    const char* name;
    int boxes;
    bool onBox;  // else on the buy button
    bool opensShop;
};

class BoxShopButtons : public BoxesTest, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(BoxShopButtons, LeadToTheShopWhereThePlayerCanBuyBoxes) {
    const ShopCase& c = GetParam();
    openBoxScreen(c.boxes);
    stage.tap(c.onBox ? boxPoint() : buyPoint());
    stage.frames(1);
    // Tag 4 is the shop and tag 2 the box screen. The child counts add that the layer left behind
    // is gone and not merely covered.
    EXPECT_EQ(home->currentFunctionLayer->getTag(), c.opensShop ? 4 : 2);
    EXPECT_EQ(childrenOf<shangchengLayer>(home).size(), c.opensShop ? 1u : 0u);
    EXPECT_EQ(childrenOf<kaixiangLayer>(home).size(), c.opensShop ? 0u : 1u);
}

// With boxes in stock only the buy button leads to the shop; a tap on the box starts an opening,
// which stays on this screen.
INSTANTIATE_TEST_SUITE_P(States, BoxShopButtons,
                         ::testing::Values(ShopCase{"EmptyBox", 0, true, true}, ShopCase{"EmptyBuy", 0, false, true},
                                           ShopCase{"ReadyBuy", 3, false, true}, ShopCase{"ReadyBox", 3, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxesTest, ATapBesideTheBoxIsTakenAndDoesNothing) {
    openBoxScreen(2);
    stage.tap({100, 300});
    // Two seconds outlast the 1.8 s hand-over, so an opening started by mistake would have taken a
    // box by now.
    stage.seconds(2);
    EXPECT_TRUE(screen()->canOpenBox);
    EXPECT_TRUE(screen()->boxSprite->isVisible());
    EXPECT_EQ(opened(), nullptr);
    EXPECT_EQ(data().getCurrentBoxNum(), 2);
}

TEST_F(BoxesTest, TheOpeningPlaysThenHandsOverAfterOnePointEightSecondsOnlyOnce) {
    openBoxScreen(2);
    auto* audio =
        dynamic_cast<engine::RecordingAudioBackend*>(&engine::Director::getInstance()->getAudioEngine().getBackend());
    ASSERT_NE(audio, nullptr);
    // Sounds played on the way to this screen are already in the recording, so later checks count
    // from here.
    const std::size_t soundsBefore = audio->playCount();
    stage.tap(boxPoint());
    kaixiangLayer* s = screen();
    EXPECT_FALSE(s->canOpenBox);
    EXPECT_FALSE(s->boxSprite->isVisible());
    const auto menus = childrenOf<engine::Menu>(s);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_FALSE(menus.front()->isVisible());
    const auto armatures = childrenOf<engine::Armature>(s);
    ASSERT_EQ(armatures.size(), 1u);
    EXPECT_EQ(armatures.front()->getPosition(), boxPoint());
    EXPECT_EQ(armatures.front()->getLocalZOrder(), 5);
    EXPECT_EQ(armatures.front()->getTag(), 0);
    EXPECT_TRUE(armatures.front()->getAnimation()->isPlaying());
    ASSERT_EQ(childrenOf<engine::ParticleSystem>(s).size(), 1u);
    EXPECT_EQ(childrenOf<engine::ParticleSystem>(s).front()->getLocalZOrder(), 6);
    ASSERT_EQ(audio->playCount(), soundsBefore + 1);
    const auto* sound = audio->playAt(audio->playCount() - 1);
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(sound->path.find("mp3/kaixiang.mp3"), std::string::npos);
    EXPECT_FALSE(sound->loop);

    // A second tap while the box opens changes nothing.
    stage.seconds(0.5f);
    // The tap lands at 0.5 s, while canOpenBox is false; a second armature or sound would mean
    // that the flag was ignored.
    stage.tap(boxPoint());
    EXPECT_EQ(childrenOf<engine::Armature>(s).size(), 1u);
    EXPECT_EQ(audio->playCount(), soundsBefore + 1);

    stage.seconds(0.8f);  // 1.3 s: the particles are gone, the box is not opened yet
    EXPECT_TRUE(childrenOf<engine::ParticleSystem>(s).empty());
    EXPECT_EQ(opened(), nullptr);
    EXPECT_EQ(data().getCurrentBoxNum(), 2);

    // 0.5 + 0.8 + 0.55 = 1.85 s since the tap, just past the hand-over; the count falls from 2 to
    // 1 together with the new layer.
    stage.seconds(0.55f);
    ASSERT_EQ(childrenOf<OpenBoxLayer>(s).size(), 1u);
    EXPECT_EQ(opened()->getLocalZOrder(), 10);
    EXPECT_EQ(data().getCurrentBoxNum(), 1);
    // A hand-over that repeated itself would add a second layer or take the last box within these
    // three seconds.
    stage.seconds(3);
    EXPECT_EQ(childrenOf<OpenBoxLayer>(s).size(), 1u);
    EXPECT_EQ(data().getCurrentBoxNum(), 1);
}

TEST_F(BoxesTest, OkClosesTheOpenedBoxAndTheScreenShowsTheNewCount) {
    openBoxScreen(2);
    openOne();
    stage.tap(okPoint());
    stage.frames(1);
    EXPECT_EQ(opened(), nullptr);
    ASSERT_EQ(screen()->boxDigitSprites.size(), 1u);
    // A cell starting at x = 40 is the digit 1, so the row was rebuilt from the new count after
    // OK.
    EXPECT_EQ(screen()->boxDigitSprites[0]->getTextureRect().origin.x, 40);
    EXPECT_TRUE(screen()->canOpenBox);
    EXPECT_TRUE(childrenOf<engine::Armature>(screen()).empty());

    openOne();
    stage.tap(okPoint());
    stage.frames(1);
    // Using up the last box removes the box sprite altogether, so code that touches boxSprite must
    // expect null once the count is 0.
    EXPECT_EQ(data().getCurrentBoxNum(), 0);
    EXPECT_EQ(screen()->boxSprite, nullptr);
    EXPECT_FALSE(screen()->canOpenBox);
    // The box is now a shop button.
    stage.tap(boxPoint());
    stage.frames(1);
    EXPECT_EQ(home->currentFunctionLayer->getTag(), 4);
}

TEST_F(BoxesTest, TheScreenTakesEveryTouchFromTheHomeScreenBeneath) {
    openBoxScreen(1);
    const std::int64_t gold = data().getAllSpinnerGold();
    // The swipe crosses the screen as a spin would, and the wait gives Home time to pay for it;
    // unchanged gold shows that the touch stopped at the box screen.
    stage.swipe({200, 500}, {600, 700}, 0.2f);
    stage.seconds(3);
    EXPECT_EQ(data().getAllSpinnerGold(), gold);
}

}  // namespace
