/*
 * Drives menus and picture buttons with simulated touches and checks who gets them. The fixture
 * puts a listener on a floor node beneath the buttons: a touch that fires a button adds a name to
 * fired_, while one that the menus let through raises floorTouches_. Together they tell a touch
 * that was claimed but did not fire from one that was not claimed. Tests that run several cases on
 * one fixture clear the records they check between cases. The last two tests build a Stage of
 * their own and look at how a button gets its pictures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Color4B;
using engine::Director;
using engine::Event;
using engine::EventListenerTouchOneByOne;
using engine::Layer;
using engine::Menu;
using engine::MenuItem;
using engine::MenuItemImage;
using engine::Node;
using engine::Ref;
using engine::Scene;
using engine::Size;
using engine::SpriteFrame;
using engine::Texture2D;
using engine::Touch;
using engine::Vec2;
using testing_support::Stage;

// The returned function ignores the pixel position, so the picture has one colour throughout.
testing_support::PixelFunction solid(Color4B color) {
    return [color](int, int) { return color; };
}

// A scene with a node at the bottom whose listener claims every touch that reaches it, and
// picture buttons whose callbacks record which item fired.
class MenuTouch : public ::testing::Test {
public:
    void SetUp() override {
        const auto dir = stage_.writableDir() / "res";
        ASSERT_FALSE(testing_support::writePng(dir, "normal.png", 80, 40, solid({255, 0, 0, 255})).empty());
        // The pressed picture is smaller than the normal one, so a content size that followed the
        // shown picture would be noticed.
        ASSERT_FALSE(testing_support::writePng(dir, "pressed.png", 60, 30, solid({0, 255, 0, 255})).empty());
        ASSERT_FALSE(testing_support::writePng(dir, "disabled.png", 80, 40, solid({90, 90, 90, 255})).empty());
        testing_support::useResourceDir(dir);
        scene_ = Scene::create();
        Node* floor = Node::create();
        // The floor is added before any button, so with equal z-order the buttons lie above it and
        // are offered a touch first.
        scene_->addChild(floor);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            ++floorTouches_;
            // Returning true claims the touch. The count therefore rises once for each touch that
            // nothing above has swallowed.
            return true;
        };
        // The listener is tied to the floor node: its turn follows the node's place in the scene,
        // and it goes away when the node is removed.
        Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, floor);
        stage_.run(scene_);
    }

    MenuItemImage* makeItem(Vec2 at, const std::string& name = "item") {
        // The callback copies the name, since it runs long after the argument is gone, and reaches
        // fired_ through the fixture.
        MenuItemImage* item = MenuItemImage::create("normal.png", "pressed.png", "disabled.png",
                                                    [this, name](Ref*) { fired_.push_back(name); });
        item->setPosition(at);
        return item;
    }

    // One button in its own menu, added to `parent` (the scene by default).
    MenuItemImage* addButton(Vec2 at, const std::string& name = "item", Node* parent = nullptr, int z = 0) {
        MenuItemImage* item = makeItem(at, name);
        (parent ? parent : scene_)->addChild(Menu::create(item), z);
        return item;
    }

    Stage stage_;
    Scene* scene_ = nullptr;
    // Touches that got past the buttons to the floor.
    int floorTouches_ = 0;
    // Names of the items that fired, in the order they did.
    std::vector<std::string> fired_;
};

TEST_F(MenuTouch, FiresOnReleaseOverTheItemOnly) {
    // The button's normal picture is 80 x 40 around (200, 300): x 160..240, y 280..320.
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // down, moves, up
        bool fires;
        bool reachesFloor;
    };
    // The corner tap at (162, 282) is 2 inside the edges at 160 and 280, while x = 250 is 10 past
    // the right edge at 240. A touch that began there belongs to the floor, so releasing it over
    // the button does not fire.
    const Case cases[] = {
        {"tap in the middle", {{200, 300}, {200, 300}}, true, false},
        {"tap near a corner", {{162, 282}, {162, 282}}, true, false},
        {"released off the item", {{200, 300}, {400, 600}}, false, false},
        {"slid off and released", {{200, 300}, {300, 300}, {400, 600}}, false, false},
        {"slid off and back", {{200, 300}, {300, 300}, {210, 305}, {210, 305}}, true, false},
        {"began beside the item", {{250, 300}, {200, 300}}, false, true},
    };
    addButton(Vec2(200, 300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fired_.clear();
        floorTouches_ = 0;
        stage_.touchDown(c.path.front());
        // The first point is the press and the last the release, so a path of two points makes no
        // move. "Released off the item" therefore checks that the release position itself counts,
        // not just the last move.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) stage_.touchMove(c.path[i]);
        stage_.touchUp(c.path.back());
        EXPECT_EQ(fired_.size(), c.fires ? 1u : 0u);
        // A touch that slides off the button stays with the menu that claimed it and is not handed
        // to the floor.
        EXPECT_EQ(floorTouches_, c.reachesFloor ? 1 : 0);
    }
}

TEST_F(MenuTouch, ShowsThePressedPictureWhileHeldOnTheItem) {
    MenuItemImage* item = addButton(Vec2(200, 300));
    Node* normal = item->getNormalImage();
    Node* pressed = item->getSelectedImage();
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(pressed, nullptr);
    // For the normal picture the second half asks that the pressed one be hidden: true != false.
    auto shows = [&](Node* picture) { return picture->isVisible() && (picture == normal) != pressed->isVisible(); };

    EXPECT_TRUE(shows(normal));
    stage_.touchDown(Vec2(200, 300));
    EXPECT_TRUE(shows(pressed));
    // x = 300 is outside the button, whose right edge is at 240; the touch is still held, so
    // coming back to 205 presses it again.
    stage_.touchMove(Vec2(300, 300));
    EXPECT_TRUE(shows(normal));
    stage_.touchMove(Vec2(205, 300));
    EXPECT_TRUE(shows(pressed));
    // Running frames without a new touch event must not drop the pressed state.
    stage_.frames(3);
    EXPECT_TRUE(shows(pressed));
    stage_.touchUp(Vec2(205, 300));
    EXPECT_TRUE(shows(normal));
    EXPECT_EQ(fired_.size(), 1u);
    // The content size stays the normal picture's, whichever picture is shown.
    EXPECT_EQ(item->getContentSize(), Size(80, 40));
}

TEST_F(MenuTouch, ACancelledTouchUnselectsWithoutFiring) {
    MenuItemImage* item = addButton(Vec2(200, 300));
    stage_.touchDown(Vec2(200, 300));
    EXPECT_TRUE(item->isSelected());
    // The cancel goes straight to the dispatcher, with touch id 0 for the finger that is down.
    Director::getInstance()->getEventDispatcher().touchCancelled(0, Vec2(200, 300));
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(fired_.empty());
}

TEST_F(MenuTouch, ADisabledItemIsNotClaimedAndShowsItsDisabledPicture) {
    MenuItemImage* threePictures = addButton(Vec2(200, 300), "three");
    // This button has no disabled picture, so it goes on showing the normal one when disabled.
    auto* twoPictures = MenuItemImage::create("normal.png", "pressed.png", [this](Ref*) { fired_.push_back("two"); });
    twoPictures->setPosition(Vec2(500, 300));
    scene_->addChild(Menu::create(twoPictures));

    threePictures->setEnabled(false);
    twoPictures->setEnabled(false);
    EXPECT_TRUE(threePictures->getDisabledImage()->isVisible());
    EXPECT_FALSE(threePictures->getNormalImage()->isVisible());
    EXPECT_TRUE(twoPictures->getNormalImage()->isVisible());
    stage_.tap(Vec2(200, 300));
    stage_.tap(Vec2(500, 300));
    EXPECT_TRUE(fired_.empty());
    // Each of the two taps passed its disabled button and reached the floor.
    EXPECT_EQ(floorTouches_, 2);

    threePictures->setEnabled(true);
    EXPECT_TRUE(threePictures->getNormalImage()->isVisible());
    stage_.tap(Vec2(200, 300));
    EXPECT_EQ(fired_, std::vector<std::string>{"three"});
}

TEST_F(MenuTouch, AHiddenOrDisabledMenuLetsTheTouchThrough) {
    struct Case {
        const char* name;
        // Puts the condition in place when on is true and undoes it when false, so the next case
        // starts with a working button.
        void (*apply)(Layer* ancestor, Menu* menu, MenuItem* item, bool on);
    };
    const Case cases[] = {
        {"hidden item", [](Layer*, Menu*, MenuItem* item, bool on) { item->setVisible(!on); }},
        {"hidden menu", [](Layer*, Menu* menu, MenuItem*, bool on) { menu->setVisible(!on); }},
        {"hidden ancestor", [](Layer* ancestor, Menu*, MenuItem*, bool on) { ancestor->setVisible(!on); }},
        {"disabled menu", [](Layer*, Menu* menu, MenuItem*, bool on) { menu->setEnabled(!on); }},
    };
    Layer* ancestor = Layer::create();
    scene_->addChild(ancestor);
    // The extra layer makes the hidden ancestor more than a direct parent of the menu, so the
    // check has to go up the whole chain.
    Layer* middle = Layer::create();
    ancestor->addChild(middle);
    MenuItemImage* item = addButton(Vec2(200, 300), "item", middle);
    // The cast holds because addButton puts the item straight into a menu of its own.
    auto* menu = static_cast<Menu*>(item->getParent());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fired_.clear();
        floorTouches_ = 0;
        c.apply(ancestor, menu, item, true);
        stage_.tap(Vec2(200, 300));
        EXPECT_TRUE(fired_.empty());
        EXPECT_EQ(floorTouches_, 1);
        c.apply(ancestor, menu, item, false);
        stage_.tap(Vec2(200, 300));
        EXPECT_EQ(fired_.size(), 1u);
        // Still 1 from the first tap: once restored, the button swallows the second.
        EXPECT_EQ(floorTouches_, 1);
    }
}

TEST_F(MenuTouch, TheTopmostOverlappingItemWinsAndSwallows) {
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the fixture is passed
        // in. The lambdas reach its helpers through a MenuTouch reference, which is why those
        // members are public and not protected.
        void (*build)(MenuTouch& t);
        const char* winner;
    };
    // The buttons are 80 wide around x = 200 and x = 210, so they cover 160 to 240 and 170 to 250,
    // and the tap at 205 hits both. Order of adding decides between equals, in one menu or across
    // two; a higher z-order beats it, and a disabled item yields to the one below.
    const Case cases[] = {
        {"two menus, the later on top",
         [](MenuTouch& t) {
             t.addButton(Vec2(200, 300), "first");
             t.addButton(Vec2(210, 300), "second");
         },
         "second"},
        {"two menus, the earlier with the higher z-order",
         [](MenuTouch& t) {
             t.addButton(Vec2(200, 300), "first", nullptr, 2);
             t.addButton(Vec2(210, 300), "second", nullptr, 1);
         },
         "first"},
        {"two items of one menu",
         [](MenuTouch& t) {
             t.scene_->addChild(
                 Menu::createWithItems({t.makeItem(Vec2(200, 300), "first"), t.makeItem(Vec2(210, 300), "second")}));
         },
         "second"},
        {"the later item disabled",
         [](MenuTouch& t) {
             MenuItem* second = t.makeItem(Vec2(210, 300), "second");
             second->setEnabled(false);
             t.scene_->addChild(Menu::createWithItems({t.makeItem(Vec2(200, 300), "first"), second}));
         },
         "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This takes out the previous case's buttons, which would otherwise overlap the new ones,
        // and the floor with them.
        scene_->removeAllChildren();
        Node* floor = Node::create();  // the listener below went with the children; one more
        scene_->addChild(floor);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) { return ++floorTouches_ > 0; };
        Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, floor);
        fired_.clear();
        floorTouches_ = 0;
        // Building comes after the floor is back, so the buttons lie above it again.
        c.build(*this);
        stage_.tap(Vec2(205, 300));
        EXPECT_EQ(fired_, std::vector<std::string>{c.winner});
        EXPECT_EQ(floorTouches_, 0);
    }
}

TEST_F(MenuTouch, HitsFollowTheScaleOfTheMenuAndTheItem) {
    struct Case {
        const char* name;
        float menuScale;
        float itemScale;
        Vec2 tap;
        bool fires;
    };
    // Item at (200, 300) in the menu; the menu sits at the origin with its origin as anchor.
    const Case cases[] = {
        {"menu at 0.8, inside", 0.8f, 1, {185, 250}, true},
        {"menu at 0.8, where the unscaled item would be", 0.8f, 1, {230, 310}, false},
        {"item at 1/6, inside", 1, 1.0f / 6, {205, 302}, true},
        {"item at 1/6, just outside", 1, 1.0f / 6, {210, 300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's menu by the name given below and leaves the floor in place;
        // on the first pass there is none to remove.
        scene_->removeChildByName("menu");
        fired_.clear();
        MenuItemImage* item = makeItem(Vec2(200, 300));
        item->setScale(c.itemScale);
        Menu* menu = Menu::create(item);
        menu->setScale(c.menuScale);
        scene_->addChild(menu, 0, std::string("menu"));
        stage_.tap(c.tap);
        EXPECT_EQ(fired_.size(), c.fires ? 1u : 0u);
    }
}

TEST_F(MenuTouch, ACallbackMayRemoveItsOwnMenu) {
    MenuItemImage* item = addButton(Vec2(200, 300));
    Node* menu = item->getParent();
    // Replaces the callback from makeItem, so a tap records "removed" and not "item".
    item->setCallback([this, menu](Ref* sender) {
        fired_.push_back("removed");
        // The sender is still attached to its menu when the callback starts.
        EXPECT_EQ(static_cast<Node*>(static_cast<MenuItem*>(sender))->getParent(), menu);
        menu->removeFromParent();
    });
    stage_.tap(Vec2(200, 300));
    stage_.frames(2);  // the menu is gone once the pool drains
    stage_.tap(Vec2(200, 300));
    EXPECT_EQ(fired_, std::vector<std::string>{"removed"});
    // The first tap was swallowed by the button; the second finds no menu and falls through to the
    // floor.
    EXPECT_EQ(floorTouches_, 1);
}

TEST_F(MenuTouch, AnItemRemovedWhileHeldDoesNotFire) {
    MenuItemImage* item = addButton(Vec2(200, 300));
    stage_.touchDown(Vec2(200, 300));
    item->removeFromParent();
    // The frames let the pool drain, so the item may already be destroyed when the release
    // arrives. The test does not touch the pointer after this.
    stage_.frames(2);
    stage_.touchUp(Vec2(200, 300));
    EXPECT_TRUE(fired_.empty());
}

TEST_F(MenuTouch, ASecondFingerIsNotClaimedWhileOneIsHeld) {
    addButton(Vec2(200, 300));
    auto& dispatcher = Director::getInstance()->getEventDispatcher();
    // Calling the dispatcher directly lets the test give the two fingers their own ids, 0 and 1.
    dispatcher.touchBegan(0, Vec2(200, 300));
    dispatcher.touchBegan(1, Vec2(200, 300));
    // The menu is busy with finger 0, so finger 1 goes past it to the floor even though it is on
    // the button.
    EXPECT_EQ(floorTouches_, 1);
    // Lifting finger 1 over the button does not fire it; the single entry in fired_ comes from
    // finger 0.
    dispatcher.touchEnded(1, Vec2(200, 300));
    dispatcher.touchEnded(0, Vec2(200, 300));
    EXPECT_EQ(fired_.size(), 1u);
}

TEST_F(MenuTouch, AMenuThatLeftTheStageLetsGoOfItsItem) {
    MenuItemImage* item = addButton(Vec2(200, 300));
    // Holds the menu, and through it the item, while it is out of the scene; without this
    // reference the removal could destroy both before they are used again.
    engine::RefPtr<Node> menu(item->getParent());
    stage_.touchDown(Vec2(200, 300));
    menu->removeFromParent();
    // Leaving the scene unselects the item at once, before the finger is lifted.
    EXPECT_FALSE(item->isSelected());
    stage_.touchUp(Vec2(200, 300));
    scene_->addChild(menu.get());
    stage_.tap(Vec2(200, 300));
    // The release while the menu was away did not fire, and the new tap did, so no held touch was
    // left over to block it.
    EXPECT_EQ(fired_.size(), 1u);
}

TEST_F(MenuTouch, OpacityCascadesFromTheMenuToThePictures) {
    MenuItemImage* item = addButton(Vec2(200, 300));
    item->getParent()->setOpacity(128);
    item->setOpacity(128);
    // Opacities multiply down the tree: 128 * 128 / 255 is about 64.25, shown as 64. The hidden
    // pressed picture gets it too, so it is right when its turn comes.
    EXPECT_EQ(item->getNormalImage()->getDisplayedOpacity(), 64);
    EXPECT_EQ(item->getSelectedImage()->getDisplayedOpacity(), 64);
}

TEST(MenuItemImage, PicturesComeFromSpriteFrameNames) {
    Stage stage;
    std::vector<std::uint32_t> pixels(50 * 20, 0xff00ff00u);
    auto& frames = Director::getInstance()->getSpriteFrameCache();
    Texture2D* texture = Texture2D::createWithPixels(pixels.data(), 50, 20);
    ASSERT_NE(texture, nullptr);
    // The two frames split the 50-wide texture into 30 and 20, so a size or rectangle tells which
    // frame a picture uses.
    frames.addSpriteFrame(SpriteFrame::create(texture, engine::Rect(0, 0, 30, 20)), "btn_normal");
    frames.addSpriteFrame(SpriteFrame::create(texture, engine::Rect(30, 0, 20, 20)), "btn_pressed");

    MenuItemImage* item = MenuItemImage::createWithSpriteFrameNames("btn_normal", "btn_pressed");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(30, 20));
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    auto* pressed = dynamic_cast<engine::Sprite*>(item->getSelectedImage());
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->getTextureRect(), engine::Rect(30, 0, 20, 20));
    // The normal and the pressed picture are both children, shown or not.
    EXPECT_EQ(item->getChildrenCount(), 2u);

    item->setNormalSpriteFrame(frames.getSpriteFrameByName("btn_pressed"));
    EXPECT_EQ(item->getContentSize(), Size(20, 20));
    // The new normal picture takes the place of the old one; had it been added beside it, there
    // would be 3 children. The content size follows the new picture.
    EXPECT_EQ(item->getChildrenCount(), 2u);
}

TEST(MenuItemImage, AMissingNormalPictureGivesAnEmptyButtonAndALogLine) {
    struct Case {
        const char* name;
        MenuItemImage* (*make)();
        const char* line;
    };
    const Case cases[] = {
        {"file", [] { return MenuItemImage::create("missing.png", "missing.png"); },
         "MenuItemImage: normal picture 'missing.png' unavailable; the button is empty"},
        {"sprite frame", [] { return MenuItemImage::createWithSpriteFrameNames("no_frame", "no_frame"); },
         "MenuItemImage: normal picture 'no_frame' unavailable; the button is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage for each case, so the expected log line cannot be left over from the one
        // before.
        Stage stage;
        testing_support::useResourceDir(stage.writableDir());
        Scene* scene = Scene::create();
        stage.run(scene);
        bool fired = false;
        MenuItemImage* item = c.make();
        ASSERT_NE(item, nullptr);
        item->setCallback([&fired](Ref*) { fired = true; });
        item->setPosition(Vec2(100, 100));
        scene->addChild(Menu::create(item));
        EXPECT_EQ(item->getContentSize(), Size(0, 0));
        EXPECT_TRUE(stage.logged(c.line));
        // The button has no area, but this tap is exactly on its position, where a test that
        // counts the edges as inside could still report a hit. The next tap is one unit away.
        stage.tap(Vec2(100, 100));
        stage.tap(Vec2(101, 101));
        EXPECT_FALSE(fired);
    }
}

}  // namespace
