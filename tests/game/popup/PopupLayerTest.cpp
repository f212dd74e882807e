/*
 * Opens dialogs on a staged screen and taps at and around them, to show that they hold back
 * touches, close before their action runs and keep text and buttons in place. Tests build a
 * Screen, create a PopupLayer on its layer and read the outcome from the touch counter, the child
 * nodes, the listener count or drawn pixels. Positions are given in the screen layer's
 * coordinates, and Screen::at() converts them to the design coordinates that the stage's taps use.
 * The two differ when the visible area does not start at 0 or the layer has been moved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/SceneLayer.h"

namespace {

using engine::Vec2;

// A screen on the stage, with a listener beneath everything that counts the touches reaching it.
struct Screen {
    // The language file is copied before a node is built, so it is there for whatever reads it.
    // copy_file throws when the target exists, so the writable directory must start without one.
    explicit Screen(engine::Size frame = engine::Size(768, 1366), bool withLanguageFile = true) : stage(frame) {
        if (withLanguageFile) {
            std::filesystem::copy_file(std::filesystem::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist",
                                       stage.writableDir() / "Language.plist");
        }
        auto* scene = engine::Scene::create();
        layer = engine::createNode<SceneLayer>();
        scene->addChild(layer);
        auto* probe = engine::EventListenerTouchOneByOne::create();
        probe->setSwallowTouches(true);
        // The lambda keeps the address of this Screen, so the object must stay where it was built.
        probe->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++touchesBeneath;
            return true;
        };
        // Scene graph priority ranks the probe with the layer itself, so listeners of nodes above
        // it are asked first. The counter rises only when none of them swallows the touch.
        dispatcher().addEventListenerWithSceneGraphPriority(probe, layer);
        stage.run(scene);
        h = layer->visibleSize.height;
        // The lower edge of the visible area in design coordinates, for example (1366 - 1224) / 2
        // = 71 for a frame 1224 high.
        y0 = layer->visibleOrigin.y;
    }

    static engine::EventDispatcher& dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }
    // A point of the screen layer in design (touch) coordinates.
    [[nodiscard]] Vec2 at(float x, float y) const { return layer->convertToWorldSpace(Vec2(x, y)); }
    void tapAt(float x, float y) { stage.tap(at(x, y)); }
    // Returns the first dialog among the layer's direct children, or null once it is closed. With
    // two dialogs open it tells nothing about the second.
    [[nodiscard]] PopupLayer* popup() const {
        for (engine::Node* child : layer->getChildren()) {
            if (auto* p = dynamic_cast<PopupLayer*>(child)) return p;
        }
        return nullptr;
    }

    testing_support::GameStage stage;
    // Not owned; the running scene holds it.
    SceneLayer* layer = nullptr;
    int touchesBeneath = 0;
    float h = 0;
    float y0 = 0;
};

// The menu items of the dialog, in order of arrival.
std::vector<engine::MenuItemImage*> buttonsOf(PopupLayer* popup) {
    std::vector<engine::MenuItemImage*> items;
    for (engine::Node* child : popup->getChildren()) {
        if (auto* menu = dynamic_cast<engine::Menu*>(child)) {
            // An item of another type goes in as null, so the number of buttons stays right.
            for (engine::Node* item : menu->getChildren()) items.push_back(dynamic_cast<engine::MenuItemImage*>(item));
        }
    }
    return items;
}

// Looks at direct children only and returns the first match in child order, or null. A subclass of
// T matches too.
template <typename T>
T* childOf(engine::Node* parent) {
    for (engine::Node* child : parent->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    return nullptr;
}

TEST(PopupLayer, BlocksEveryTouchOutsideItsButtons) {
    Screen screen;
    int beneathButton = 0;
    // This button belongs to the screen, not the dialog, and lies midway between Yes and No. The
    // tap at (384, h/2 - 100) would run it if the dialog let that touch through.
    QuickC::addMenuImage("res/English/ok01_03.png", "res/English/ok02_03.png", 384, screen.h / 2 - 100, 5,
                         screen.layer, [&](engine::Ref*) { ++beneathButton; }, false);
    int confirms = 0;
    int cancels = 0;
    PopupLayer* popup = PopupLayer::create("Sure?", [&] { ++confirms; }, screen.layer, false, 40, 30);
    ASSERT_NE(popup, nullptr);
    popup->setCancelCallback([&] { ++cancels; });
    screen.stage.frames(1);

    const float h = screen.h;
    // Several points lie just off a button. Yes is centred at (242, h/2 - 100) and 107 high, so it
    // ends 53.5 from its centre, and h/2 - 160 is 60 below it.
    const Vec2 points[] = {{5, 5},           {384, h / 2},       {384, h / 2 + 75}, {384, h / 2 - 100},
                           {763, h - 5},     {242, h / 2 - 160}, {526, h / 2 - 40}, {100, h / 2 - 100},
                           {680, h / 2 - 100}};
    for (const Vec2 p : points) screen.tapAt(p.x, p.y);
    // A touch that begins outside and is dragged onto Yes must not press it on release.
    screen.stage.touchDown(screen.at(30, 30));
    screen.stage.touchMove(screen.at(242, h / 2 - 100));
    screen.stage.touchUp(screen.at(242, h / 2 - 100));

    EXPECT_EQ(screen.touchesBeneath, 0);
    EXPECT_EQ(beneathButton, 0);
    EXPECT_EQ(confirms + cancels, 0);
    EXPECT_EQ(screen.popup(), popup);
}

// The x value is where the tap lands at button height: 384 for OK, 242 for Yes, 526 for No. The
// two counts are the calls expected after that tap.
struct ButtonCase {
    const char* name;
    bool okOnly;
    float x;
    bool withCancel;
    int confirms;
    int cancels;
};

class PopupButtons : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(PopupButtons, CloseFirstThenRunTheirAction) {
    const ButtonCase& c = GetParam();
    Screen screen;
    // Taken before the dialog exists, so the same count after closing proves that its listeners
    // are gone.
    const std::size_t listenersBefore = Screen::dispatcher().listenerCount();
    int confirms = 0;
    int cancels = 0;
    bool openDuringAction = false;
    PopupLayer* popup = PopupLayer::create(
        "Message",
        [&] {
            ++confirms;
            // Asks at the moment of the action whether the layer still has a dialog. If no action
            // runs, as in NoWithoutCancel, the flag keeps its false.
            openDuringAction = screen.popup() != nullptr;
        },
        screen.layer, c.okOnly, 40, 30);
    ASSERT_NE(popup, nullptr);
    if (c.withCancel) {
        popup->setCancelCallback([&] {
            ++cancels;
            openDuringAction = screen.popup() != nullptr;
        });
    }
    // Drained from the autorelease pool, so the button's removal destroys the dialog at once.
    screen.stage.frames(1);

    screen.tapAt(c.x, screen.h / 2 - 100);
    EXPECT_EQ(confirms, c.confirms);
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_FALSE(openDuringAction);
    EXPECT_EQ(screen.popup(), nullptr);
    // The count is compared a frame later, so listeners removed while the touch was being handed
    // out have time to go.
    screen.stage.frames(1);
    EXPECT_EQ(Screen::dispatcher().listenerCount(), listenersBefore);

    // This point was covered by the dialog. A count of exactly 1 also shows that the tap on the
    // button did not reach the probe.
    screen.tapAt(384, screen.h / 2);
    EXPECT_EQ(screen.touchesBeneath, 1);
}

// OK ignores a cancel action that is set, and No without one closes the dialog and calls nothing.
// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Forms, PopupButtons,
                         ::testing::Values(ButtonCase{"Ok", true, 384, false, 1, 0},
                                           ButtonCase{"OkWithCancelSet", true, 384, true, 1, 0},
                                           ButtonCase{"Yes", false, 242, true, 1, 0},
                                           ButtonCase{"No", false, 526, true, 0, 1},
                                           ButtonCase{"NoWithoutCancel", false, 526, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PopupLayer, LaysOutOverTheVisibleArea) {
    // A frame shorter than the design area: visible height 1224 from y0 = 71.
    Screen screen(engine::Size(768, 1224));
    ASSERT_FLOAT_EQ(screen.y0, 71);
    ASSERT_FLOAT_EQ(screen.h, 1224);
    PopupLayer* popup = PopupLayer::create("Hello", [] {}, screen.layer, false, 36, 30);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), screen.layer);
    EXPECT_EQ(popup->getLocalZOrder(), 30);
    // With the dialog at the layer's origin, the positions of its children below can be read as
    // layer coordinates.
    EXPECT_EQ(popup->getPosition(), Vec2(0, 0));

    auto* cover = childOf<engine::LayerColor>(popup);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->getColor4B(), (engine::Color4B{0, 0, 0, 128}));
    // The cover has the full design height of 1366, not the visible 1224.
    EXPECT_EQ(cover->getBoundingBox().size, engine::Size(768, 1366));

    auto* panel = childOf<engine::Sprite>(popup);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getFileName(), "res/Popup/tanchuang_03.png");
    // Half the visible height, 1224 / 2 = 612, is the base for the rest: the text sits 75 above it
    // at 687 and the buttons 100 below it at 512.
    EXPECT_EQ(panel->getPosition(), Vec2(384, 612));

    auto* label = childOf<engine::Label>(popup);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getPosition(), Vec2(384, 687));
    EXPECT_EQ(label->getLocalZOrder(), 10);
    EXPECT_EQ(label->getTextColor(), (engine::Color4B{255, 255, 255, 255}));
    EXPECT_EQ(label->getFontFile(), "fonts/WRYH.ttf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 36);
    EXPECT_EQ(label->getString(), "Hello");

    const auto buttons = buttonsOf(popup);
    // An ASSERT, because the lines below index both buttons.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->getPosition(), Vec2(242, 512));
    EXPECT_EQ(buttons[1]->getPosition(), Vec2(526, 512));
    // The order among the dialog's children belongs to the menu, hence the step to the button's
    // parent.
    EXPECT_EQ(buttons[0]->getParent()->getLocalZOrder(), 1);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(buttons[0]->getNormalImage())->getFileName(), "res/English/yes01_03.png");
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(buttons[0]->getSelectedImage())->getFileName(), "res/English/yes02_03.png");
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(buttons[1]->getNormalImage())->getFileName(), "res/English/no01_03.png");

    // The Yes picture, 160 x 107, spans the rectangle the guide leaves open on it.
    const engine::Rect yes = buttons[0]->getBoundingBox();
    // Half the width left of the centre: 242 - 80 = 162. The lower edge is 512 - 53.5 = 458.5,
    // which is the same as 612 - 153.5.
    EXPECT_FLOAT_EQ(yes.origin.x, 162);
    EXPECT_FLOAT_EQ(yes.origin.y, 612 - 153.5f);
    EXPECT_EQ(yes.size, engine::Size(160, 107));

    PopupLayer* ok = PopupLayer::create("Done", [] {}, screen.layer, true, 40, 31);
    ASSERT_NE(ok, nullptr);
    const auto okButtons = buttonsOf(ok);
    ASSERT_EQ(okButtons.size(), 1u);
    EXPECT_EQ(okButtons[0]->getPosition(), Vec2(384, 512));
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(okButtons[0]->getNormalImage())->getFileName(), "res/English/ok01_03.png");
    // In design coordinates the OK button sits 71 higher, with the screen; the upper dialog
    // takes the tap and closes, the lower one stays.
    screen.stage.frames(1);
    // In layer coordinates this is (534, 562), 150 right and 50 above the centre of OK. It is also
    // 8 right and 50 above the centre of the lower dialog's No, so it tests which of the two
    // dialogs gets the touch.
    screen.stage.tap(Vec2(384 + 150, 71 + 512 + 50));
    EXPECT_EQ(screen.popup(), popup);
    // popup() stops at the first dialog, so the children are counted to prove that the upper one
    // is gone.
    int dialogs = 0;
    for (engine::Node* child : screen.layer->getChildren()) dialogs += dynamic_cast<PopupLayer*>(child) ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
}

TEST(PopupLayer, ShowsLineBreaksAsCentredLines) {
    Screen screen;
    PopupLayer* popup = PopupLayer::create("Whether to spend 100 gold\n coins unlock the current\n card slot？", [] {},
                                           screen.layer, false, 40, 30);
    ASSERT_NE(popup, nullptr);
    auto* label = childOf<engine::Label>(popup);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->getLines().size(), 3u);
    const engine::Rect box = label->getBoundingBox();
    EXPECT_NEAR(box.getMidX(), 384, 0.5);
    EXPECT_NEAR(box.getMidY(), screen.h / 2 + 75, 0.5);
    // Line positions are in the label's own unscaled space, so they are compared with half the
    // content width and not with 384.
    const float middle = label->getContentSize().width / 2;
    for (const engine::LabelLine& line : label->getLines()) EXPECT_NEAR(line.x + line.width / 2, middle, 1.0);
}

// The panel spans 384 ± 300 and H/2 ± 220; the buttons reach up to H/2 - 46.5.
void expectOnPanel(const engine::Label& label, float h) {
    const engine::Rect box = label.getBoundingBox();
    EXPECT_GE(box.getMinX(), 384 - 270);
    EXPECT_LE(box.getMaxX(), 384 + 270);
    EXPECT_GT(box.getMinY(), h / 2 - 46.5f);
    EXPECT_LT(box.getMaxY(), h / 2 + 200);
    EXPECT_NEAR(box.getMidX(), 384, 0.5);
    EXPECT_NEAR(box.getMidY(), h / 2 + 75, 0.5);
}

TEST(PopupLayer, KeepsLongTextsOnThePanel) {
    Screen screen;
    // The line count is the one after wrapping, and shrunk tells whether the label's scale must be
    // below 1.
    struct Case {
        const char* text;
        std::size_t lines;
        bool shrunk;
    };
    // The third text has no break of its own and wraps into two lines at full size. The second and
    // fourth keep their one break and are scaled down to fit the width, while the six short lines
    // are scaled down for their height.
    const Case cases[] = {
        {"Whether to spend 100 gold\n coins unlock the current\n card slot？", 3, false},
        {"Whether to spend 10 diamonds \nto buy 10 props 'double money'?", 2, true},
        {"是否花费10钻石购买10道具“双倍金钱”？", 2, false},
        {"You have harvested gold coins\n during offline: 2147483647", 2, true},
        {"one\ntwo\nthree\nfour\nfive\nsix", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PopupLayer* popup = PopupLayer::create(c.text, [] {}, screen.layer, false, 40, 30);
        ASSERT_NE(popup, nullptr);
        auto* label = childOf<engine::Label>(popup);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getLines().size(), c.lines);
        EXPECT_EQ(label->getScale() < 1, c.shrunk);
        // Up to four lines the text may shrink to 0.8 at the least; longer texts may go down to
        // half size.
        EXPECT_GE(label->getScale(), c.lines > 4 ? 0.5f : 0.8f);
        expectOnPanel(*label, screen.h);
        // Without this the dialogs of the earlier cases would stay on the layer beneath the next
        // one.
        popup->removeFromParent();
    }
}

TEST(PopupLayer, MovesWithAMovedParent) {
    Screen screen;
    int confirms = 0;
    PopupLayer* popup = PopupLayer::create("Moved", [&] { ++confirms; }, screen.layer, false, 40, 30);
    ASSERT_NE(popup, nullptr);
    screen.layer->setPosition(200, 0);
    // After the move by 200 this point is 42 in the dialog's own x, left of Yes. The touch must
    // neither press the button nor get through to the probe.
    screen.stage.tap(Vec2(242, screen.h / 2 - 100));
    EXPECT_EQ(confirms, 0);
    EXPECT_EQ(screen.touchesBeneath, 0);
    // Yes now stands at 242 + 200 = 442.
    screen.stage.tap(Vec2(442, screen.h / 2 - 100));
    EXPECT_EQ(confirms, 1);
}

TEST(PopupLayer, MovedToAnotherParentBlocksOnce) {
    Screen screen;
    engine::Layer* other = engine::Layer::create();
    screen.layer->addChild(other, 20);
    // Counted after the second layer is added, so the difference below comes from the dialog
    // alone.
    const std::size_t listenersBefore = Screen::dispatcher().listenerCount();
    PopupLayer* popup = PopupLayer::create("Again", [] {}, screen.layer, true, 40, 30);
    ASSERT_NE(popup, nullptr);
    // Between the two parents nothing else is sure to hold the dialog, so this reference keeps it
    // alive.
    engine::RefPtr<PopupLayer> keep(popup);
    // Leaving and entering again would show up as an extra listener if the dialog registered its
    // blocker a second time without dropping the first.
    popup->removeFromParent(false);
    other->addChild(popup, 30);
    // Its blocker and the OK menu's listener.
    EXPECT_EQ(Screen::dispatcher().listenerCount(), listenersBefore + 2);
    screen.tapAt(10, 10);
    EXPECT_EQ(screen.touchesBeneath, 0);
}

TEST(PopupLayer, WithoutALanguageFileTheButtonsStillShowAndWork) {
    // The false leaves out the copy of Language.plist. Both buttons are still expected, with Yes
    // at its usual place.
    Screen bare(engine::Size(768, 1366), false);
    int confirms = 0;
    PopupLayer* popup = PopupLayer::create("No language", [&] { ++confirms; }, bare.layer, false, 40, 30);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(buttonsOf(popup).size(), 2u);
    bare.stage.frames(1);
    bare.tapAt(242, bare.h / 2 - 100);
    EXPECT_EQ(bare.touchesBeneath, 0);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(bare.popup(), nullptr);
}

TEST(PopupLayer, EmptyConfirmActionOnlyCloses) {
    Screen screen;
    // A default-constructed Action has nothing to call, and the tap on OK must still close the
    // dialog.
    ASSERT_NE(PopupLayer::create("Ok", PopupLayer::Action(), screen.layer, true, 40, 30), nullptr);
    screen.stage.frames(1);
    screen.tapAt(384, screen.h / 2 - 100);
    EXPECT_EQ(screen.popup(), nullptr);
}

TEST(PopupLayer, WithoutParentIsNotShown) {
    Screen screen;
    // With a null parent a dialog is still returned but attached to nothing, so the test holds the
    // reference itself.
    engine::RefPtr<PopupLayer> loose(PopupLayer::create("Loose", [] {}, nullptr, true, 40, 30));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->getParent(), nullptr);
    screen.tapAt(10, 10);
    // A dialog outside the scene blocks nothing, so the touch arrives at the probe.
    EXPECT_EQ(screen.touchesBeneath, 1);
}

// Shifts the wanted 8 bits to the bottom and masks the rest: shift 8 of 0x00123456 gives 0x34.
std::uint32_t channelOf(std::uint32_t argb, int shift) { return (argb >> shift) & 0xffu; }

TEST(PopupLayer, DimsTheScreenAndDrawsPanelButtonsAndText) {
    Screen screen;
    // Switched on before the first frame, because the test compares pixels of a frame drawn
    // without the dialog with one drawn with it.
    engine::Director::getInstance()->setRenderingEnabled(true);
    screen.stage.frames(1);
    engine::Renderer& renderer = engine::Director::getInstance()->getRenderer();
    // The corner point lies outside the panel, whose left edge is at 84, so the cover is the only
    // part of the dialog over it.
    const std::uint32_t before = renderer.framePixel(20, 20);

    PopupLayer* popup = PopupLayer::create("Hello", [] {}, screen.layer, true, 40, 30);
    ASSERT_NE(popup, nullptr);
    screen.stage.frames(1);
    const std::uint32_t after = renderer.framePixel(20, 20);
    for (int shift : {0, 8, 16}) {
        // Black with alpha 128 leaves 127/255 of the colour beneath: a channel of 200 becomes 99.
        // The tolerance of 2 takes up rounding in the blend.
        EXPECT_NEAR(static_cast<int>(channelOf(after, shift)), static_cast<int>(channelOf(before, shift) * 127 / 255),
                    2)
            << shift;
    }

    // The OK button's centre shows its picture undimmed; rows count from the top of the frame.
    auto* button = dynamic_cast<engine::Sprite*>(buttonsOf(popup).at(0)->getNormalImage());
    ASSERT_NE(button, nullptr);
    // At the full height of 1366 the button's centre is 583 from the bottom, which is row 783 from
    // the top.
    const int buttonRow = static_cast<int>(1366 - (screen.h / 2 - 100));
    // Alpha is forced to 255 on both sides, so only the colours are compared.
    EXPECT_EQ(renderer.framePixel(384, buttonRow) | 0xff000000u,
              button->getTexture()->pixelAt(155, 55) | 0xff000000u);

    // The text is white on the panel around (384, H/2 + 75).
    const int textRow = static_cast<int>(1366 - (screen.h / 2 + 75));
    int white = 0;
    // At full height the centre row is 608, so the scan covers rows 588 to 628 and columns 300 to
    // 468, evenly around x 384.
    for (int y = textRow - 20; y <= textRow + 20; ++y) {
        for (int x = 300; x <= 468; ++x) {
            const std::uint32_t px = renderer.framePixel(x, y);
            // The bound of 230 counts nearly full white and leaves out the softer edge pixels of
            // the glyphs. More than 100 of the 6929 scanned pixels must pass.
            if (channelOf(px, 0) > 230 && channelOf(px, 8) > 230 && channelOf(px, 16) > 230) ++white;
        }
    }
    EXPECT_GT(white, 100);
}

}  // namespace
