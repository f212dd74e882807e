/*
 * Follows the little gift box on the Home screen from its announcement to the reward. Tests post
 * the custom events by name, and Home answers by adding a menu on z 29, taking it away or paying a
 * box. A tap on the box swaps it for a PopupLayer on z 30 that offers a video, and Yes in that
 * dialog starts the video through the desktop bridge. The fixture prepares the stored state and
 * starts Home, and the tests then steer the conditions through the bridge and through the function
 * screen that is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "HomeProbe.h"
#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "home/Home.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"

namespace {

using engine::Vec2;
using homescreen::childrenOf;
using testing_support::GameStage;

DataHandle& data() { return *DataHandle::getInstance(); }
// Needs the desktop bridge to be the installed instance, since the cast yields null for another
// type. The tests use it to fake the network, the ad and the end of a video.
Public_Desktop& bridge() { return *dynamic_cast<Public_Desktop*>(Public_universal::getInstance()); }

// The tests look at the result straight after posting, with no frame in between, so they rely on
// the listeners running inside this call.
void post(const char* event) { engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(event); }

constexpr const char* kShow = "_SPINNER_LITTLEGIFTBOX";
constexpr const char* kClose = "_SPINNER_CLOSEGIFTBOX";
constexpr const char* kReward = "_GADRewardBasedVideoAd_PopWindow_Callback";

class GiftBox : public ::testing::Test {
protected:
    // Order matters: the language file and the guide flag have to be in place before startHome.
    // copy_file without options fails if the target exists, so the writable folder must not hold a
    // Language.plist yet. If an ASSERT fails here, the test body is not run.
    void SetUp() override {
        // As the first start leaves it: the dialog's buttons come from the language's folder.
        std::filesystem::copy_file(std::filesystem::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist",
                                   stage.writableDir() / "Language.plist");
        data().setIsGuideFinish(true);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        stage.frames(1);
    }

    // Rewrites the language index of the writable Language.plist.
    void setLanguage(int index) {
        const auto file = stage.writableDir() / "Language.plist";
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string plist = text.str();
        const std::string from = "<integer>1</integer>";
        // Replaces the first match only and expects the stored index to be 1, as in the copied
        // file. If the text is not found, find returns npos and replace throws std::out_of_range.
        plist.replace(plist.find(from), from.size(), "<integer>" + std::to_string(index) + "</integer>");
        std::ofstream(file) << plist;
    }

    // As a member it is built before SetUp runs, so its writable folder is ready for the copy.
    GameStage stage;
    Home* home = nullptr;
};

// openFunction is the number handed to jumpToFunctionInterface before the announcement. Of the
// values in the table, only 2, the box screen, holds the box back.
struct OfferCase {
    const char* name;
    bool network;
    bool videoReady;
    int openFunction;
    bool shown;
};

class GiftBoxOffer : public GiftBox, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(GiftBoxOffer, AppearsOnlyWithANetworkAReadyVideoAndNoBoxScreen) {
    const OfferCase& c = GetParam();
    bridge().setNetwork(c.network);
    bridge().setAdReady(c.videoReady);
    home->jumpToFunctionInterface(c.openFunction);
    post(kShow);
    // Counts the menus on the box's z as well as checking the pointer, so a menu that was added
    // but not remembered is found too.
    std::size_t onLayer = 0;
    for (engine::Menu* menu : childrenOf<engine::Menu>(home))
        if (menu->getLocalZOrder() == 29) ++onLayer;
    if (!c.shown) {
        EXPECT_EQ(home->giftBoxButton, nullptr);
        EXPECT_EQ(onLayer, 0u);
        return;
    }
    ASSERT_NE(home->giftBoxButton, nullptr);
    EXPECT_EQ(onLayer, 1u);
    EXPECT_EQ(home->giftBoxButton->getParent(), home);
    ASSERT_FALSE(home->giftBoxButton->getChildren().empty());
    engine::Node* picture = home->giftBoxButton->getChildren().front();
    // Both points are turned into world coordinates, so the check does not depend on where the
    // layer itself stands.
    EXPECT_EQ(picture->convertToWorldSpaceAR(Vec2(0, 0)), home->convertToWorldSpace(Vec2(500, 250)));
    EXPECT_FLOAT_EQ(picture->getScale(), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Conditions, GiftBoxOffer,
                         ::testing::Values(OfferCase{"Shown", true, true, 0, true},
                                           OfferCase{"ShownOverTheShop", true, true, 4, true},
                                           OfferCase{"NoNetwork", false, true, 0, false},
                                           OfferCase{"NoVideo", true, false, 0, false},
                                           OfferCase{"BoxScreenOpen", true, true, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LanguageCase {
    int index;
    const char* question;
};

class GiftBoxTap : public GiftBox, public ::testing::WithParamInterface<LanguageCase> {};

// The language is rewritten before the box appears, and the question in the dialog must follow it:
// 0 gives Chinese, 1 English and 4 French.
TEST_P(GiftBoxTap, OpensTheVideoOfferAndTakesTheBoxAwayAtOnce) {
    setLanguage(GetParam().index);
    post(kShow);
    ASSERT_NE(home->giftBoxButton, nullptr);
    stage.tap(Vec2(500, 250));

    EXPECT_EQ(home->giftBoxButton, nullptr);
    const auto dialogs = childrenOf<PopupLayer>(home);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->getLocalZOrder(), 30);
    const auto labels = childrenOf<engine::Label>(dialogs[0]);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getString(), GetParam().question);
    EXPECT_EQ(labels[0]->getFontSize(), 40);
    // The pointer is already null right after the tap, but the menu node is looked for only after
    // one more frame.
    stage.frames(1);
    for (engine::Menu* menu : childrenOf<engine::Menu>(home)) EXPECT_NE(menu->getLocalZOrder(), 29);

    // A second close finds no box.
    const std::size_t children = home->getChildrenCount();
    post(kClose);
    EXPECT_EQ(home->getChildrenCount(), children);
    EXPECT_EQ(home->giftBoxButton, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, GiftBoxTap,
                         ::testing::Values(LanguageCase{0, "是否观看视频广告获得礼物?"},
                                           LanguageCase{1, "Do you watch a video\n ad to get a gift?"},
                                           LanguageCase{4, "Regarder une vidéo\npour un cadeau ?"}));

// The drawer raises the whole layer by 400; the offer still covers the visible screen, also
// when the layer moves again under it.
TEST_F(GiftBox, TheOfferShowsOnTheScreenWithTheDrawerOpen) {
    stage.tap(Vec2(384, 113));
    stage.seconds(0.5f);
    ASSERT_EQ(home->drawerHandle->getName(), "down");
    post(kShow);
    // The box is a child of the raised layer, so on the screen it is 400 higher than its place in
    // the layer.
    stage.tap(Vec2(500, 250 + 400));
    const auto dialogs = childrenOf<PopupLayer>(home);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_FLOAT_EQ(dialogs[0]->convertToWorldSpace(Vec2()).y, home->visibleOrigin.y);
    // No frame runs before the next check, so the dialog has to make up for the move at once. A
    // dialog left at a fixed -400 in the layer would land at 123 - 400 = -277 from the visible
    // origin.
    home->setPositionY(home->visibleOrigin.y + 123);
    EXPECT_FLOAT_EQ(dialogs[0]->convertToWorldSpace(Vec2()).y, home->visibleOrigin.y);
}

TEST_F(GiftBox, YesPlaysTheVideoWhoseEndPaysOneBox) {
    post(kShow);
    stage.tap(Vec2(500, 250));
    // Tapping the box only opens the offer; the video must wait for Yes.
    ASSERT_FALSE(bridge().isVideoPlaying());
    // Yes stands at (242, H/2 - 100) in the dialog.
    stage.tap(Vec2(242, home->visibleSize.height / 2 - 100));
    stage.frames(1);
    EXPECT_TRUE(childrenOf<PopupLayer>(home).empty());
    EXPECT_TRUE(bridge().isVideoPlaying());
    ASSERT_TRUE(bridge().finishVideo());
    // Nothing in this test sets a count first, so the 1 also relies on a fresh stage starting with
    // no boxes.
    EXPECT_EQ(data().getCurrentBoxNum(), 1);
}

TEST_F(GiftBox, ASecondAnnouncementKeepsTheOneBoxThatIsShown) {
    post(kShow);
    // The pointer shows that the first box is kept, and the count on z 29 shows that no second one
    // was put beside it.
    engine::Menu* first = home->giftBoxButton;
    post(kShow);
    EXPECT_EQ(home->giftBoxButton, first);
    std::size_t onLayer = 0;
    for (engine::Menu* menu : childrenOf<engine::Menu>(home))
        if (menu->getLocalZOrder() == 29) ++onLayer;
    EXPECT_EQ(onLayer, 1u);
    // Here the menu has to be gone from the layer without waiting for a frame.
    post(kClose);
    for (engine::Menu* menu : childrenOf<engine::Menu>(home)) EXPECT_NE(menu->getLocalZOrder(), 29);
}

// Walks one count through three rewards: 3 becomes 4, stays 4 while function 2 is open, and
// becomes 5 after a switch to function 1. The last step shows that the block ends with the box
// screen and that the skipped reward is not paid later.
TEST_F(GiftBox, TheVideoRewardAddsOneBoxUnlessTheBoxScreenIsOpen) {
    data().setCurrentBoxNum(3);
    post(kReward);
    EXPECT_EQ(data().getCurrentBoxNum(), 4);
    home->jumpToFunctionInterface(2);
    post(kReward);
    EXPECT_EQ(data().getCurrentBoxNum(), 4);
    home->jumpToFunctionInterface(1);
    post(kReward);
    EXPECT_EQ(data().getCurrentBoxNum(), 5);
    // The income tick mirrors the count in the box label's tag.
    stage.frames(1);
    EXPECT_EQ(home->boxNumLabel->getTag(), 5);
}

}  // namespace
