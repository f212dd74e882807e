#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/CommitScope.h"
#include "data/DataHandle.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/base/RefPtr.h"
#include "engine/event/Event.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/boxes/OpenBoxLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "screens/settings/SetUpLayer.h"
#include "screens/upgrade/shengjiLayer.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

using engine::Rect;
using engine::Vec2;

constexpr int kGuideZ = 35;
constexpr int kDialogZ = 30;
constexpr int kLastStep = 14;
constexpr float kDrawerLift = 400;
constexpr float kSpinnerDrop = 170;
constexpr float kMoveSeconds = 0.1f;
constexpr float kCheckSeconds = 0.1f;
// Step 0's pointer stands where a swipe begins, this far below the spinner's centre: at
// (384, 320) on a screen 1366 high.
constexpr float kSwipePointerBelow = 363;
constexpr int kUpgradeFunction = 1;
constexpr int kBoxFunction = 2;
constexpr const char* kPointerFile = "res/ani/yindao/yindao.ExportJson";
constexpr const char* kWatch = "guide_watch";
constexpr const char* kChecks[] = {"guide_0", "guide_8", "guide_11", kWatch};

/// What a step's touch began does with a touch, at a point of the Home layer: let it through
/// to the screens below (false) or claim and block it (true).
using TouchRule = std::function<bool(Vec2 homePoint)>;
/// The node a step points at, looked up at each touch; null while it is not there.
using Target = std::function<engine::Node*()>;

bool inside(const Rect& rect, Vec2 p) { return rect.containsPoint(p); }

/// The node's rectangle in the Home layer's space, the one a touch must land in to reach it;
/// empty while the node is off the stage or hidden.
std::optional<Rect> boxOnHome(const Home& home, const engine::Node* node) {
    if (!node || !node->isRunning()) return std::nullopt;
    for (const engine::Node* n = node; n && n != &home; n = n->getParent())
        if (!n->isVisible()) return std::nullopt;
    const engine::Size size = node->getContentSize();
    const Rect world = node->getNodeToWorldTransform().apply(Rect(0, 0, size.width, size.height));
    return home.getWorldToNodeTransform().apply(world);
}

bool onNode(const Home& home, const engine::Node* node, Vec2 p) {
    const std::optional<Rect> box = boxOnHome(home, node);
    return box && box->containsPoint(p);
}

std::optional<Vec2> centreOf(const std::optional<Rect>& box) {
    if (!box) return std::nullopt;
    return Vec2(box->getMidX(), box->getMidY());
}

engine::Node* itemOf(const engine::Menu* menu) {
    return menu && !menu->getChildren().empty() ? menu->getChildren().front() : nullptr;
}

engine::Layer* openFunction(const Home& home, int index) {
    engine::Layer* layer = home.currentFunctionLayer;
    return layer && layer != &home && layer->getTag() == index ? layer : nullptr;
}

kaixiangLayer* boxScreen(const Home& home) { return dynamic_cast<kaixiangLayer*>(openFunction(home, kBoxFunction)); }

OpenBoxLayer* prizeScreen(const Home& home) {
    const kaixiangLayer* boxes = boxScreen(home);
    if (!boxes) return nullptr;
    for (engine::Node* child : boxes->getChildren())
        if (auto* opened = dynamic_cast<OpenBoxLayer*>(child)) return opened;
    return nullptr;
}

/// The screen darkened except where the hole picture is opaque.
engine::ClippingNode* addDarkening(engine::Layer* layer, const std::string& hole, Vec2 at, float scale = 1) {
    engine::RefPtr<engine::Sprite> stencil = engine::Sprite::create(hole);
    // Without the hole picture an empty sprite serves as the stencil, so the clipping node still
    // gets one and nothing is cut out of the dark.
    if (!stencil) stencil = engine::Sprite::create();
    stencil->setPosition(at);
    stencil->setScale(scale);
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil.get());
    clip->setAlphaThreshold(0.05f);
    clip->setInverted(true);
    clip->addChild(engine::LayerColor::create(engine::Color4B{0, 0, 0, 128}), 1);
    layer->addChild(clip);
    return clip;
}

engine::Armature* addPointer(engine::Node* parent, int animation, Vec2 at, int z) {
    return QuickC::addAnimature("yindao", kPointerFile, animation, parent, at.x, at.y, z, 0);
}

void addTouchRule(Home& home, engine::Node* node, TouchRule rule) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // A touch the rule answers with true is swallowed here, while false lets it travel on. The
    // rule gets its point in Home coordinates, which move with the raised layer.
    listener->setSwallowTouches(true);
    Home* screen = &home;
    listener->onTouchBegan = [screen, rule](engine::Touch* touch, engine::Event*) {
        return rule(screen->convertToNodeSpace(touch->getLocation()));
    };
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
}

// Only touches on the thing the step points at go through.
TouchRule onTarget(const Home& home, Target target) {
    const Home* screen = &home;
    return [screen, target](Vec2 p) { return !onNode(*screen, target(), p); };
}

// The buttons that can lie inside the spinner area: on a cropped frame (a tablet) the settings
// and prop buttons come down into it.
bool onButton(const Home& home, Vec2 p) {
    for (const engine::Menu* menu : {home.settingsButton, home.speedPropButton, home.goldPropButton})
        if (menu && onNode(home, itemOf(menu), p)) return true;
    for (const engine::Sprite* button : home.functionMenuButtons)
        if (onNode(home, button, p)) return true;
    return false;
}

// Steps 0 and 8: only swipes of the main spinner.
TouchRule spinnerAreaOnly(const Home& home) {
    const Home* screen = &home;
    return [screen](Vec2 p) { return !inside(screen->spinnerTouchArea(), p) || onButton(*screen, p); };
}

bool onBackpackSpinner(const Home& home, Vec2 p) {
    for (const CardslotDataHandle& cell : home.backpackEntries)
        if (onNode(home, cell.spinnerNode, p)) return true;
    return false;
}

// A screen opened over the Home screen (settings, a feature screen) takes the touches a step on
// the Home screen needs; the guide closes it instead of waiting for a touch it blocks itself.
void leadBackHome(Home& home) {
    const std::vector<engine::Node*> children = home.getChildren();
    for (engine::Node* child : children)
        if (dynamic_cast<SetUpLayer*>(child)) child->removeFromParent();
    if (home.currentFunctionLayer && home.currentFunctionLayer != &home) home.jumpToFunctionInterface(0);
}

bool stepOnHome(int step) { return step <= 2 || step >= 8; }

// Uses the same names and pictures as a normal drawer move, since dragging out of a slot is
// allowed only while the handle is named "down".
void setHandle(Home& home, bool open) {
    if (!home.drawerHandle) return;
    home.drawerHandle->setName(open ? "down" : "up");
    home.drawerHandle->setTexture(open ? "res/mainInterFace/xiahua_02.png" : "res/mainInterFace/shanghua_02.png");
}

void moveMainSpinner(Home& home, bool drawerOpen) {
    if (!home.mainSpinner) return;
    const float h = home.visibleSize.height;
    home.mainSpinner->runAction(engine::MoveTo::create(kMoveSeconds, Vec2(384, drawerOpen ? h / 2 - kSpinnerDrop : h / 2)));
}

// The Home layer raised or lowered as the drawer would be, the handle renamed when it is there.
engine::FiniteTimeAction* drawerMove(Home& home, bool open, const std::function<void()>& then = nullptr) {
    Home* screen = &home;
    const float y = home.visibleOrigin.y + (open ? kDrawerLift : 0);
    // The handle is renamed before `then` runs, so `then` already sees the new drawer state. The
    // action is only returned; the caller has to run it or place it in a longer sequence.
    return engine::Sequence::create(engine::MoveTo::create(kMoveSeconds, Vec2(0, y)), engine::CallFunc::create([screen, open, then] {
                                        setHandle(*screen, open);
                                        if (then) then();
                                    }));
}

// Steps 2 to 7 and 9 point at one thing of a screen: the hole and the pointer stand on it and
// only touches on it go through. The place is the Part's when the thing is not there.
struct PointedStep {
    const char* hole;
    int animation;
    Vec2 place;
};

std::optional<PointedStep> pointedStep(int step, float h) {
    switch (step) {
        case 2: return PointedStep{"res/guide/yuan170.png", 0, Vec2(384, h - 46)};
        case 3: return PointedStep{"res/guide/yuan.png", 0, Vec2(384, h / 2 + 100)};
        case 4: return PointedStep{"res/guide/yuan330.png", 0, Vec2(384, h / 2 - 440)};
        case 5: return PointedStep{"res/guide/yuan170.png", 0, Vec2(230.4f, h - 46)};
        case 6: return PointedStep{"res/guide/yuan330.png", 3, Vec2(384, 180)};
        case 7: return PointedStep{"res/guide/yuan170.png", 0, Vec2(76.8f, h - 46)};
        case 9: return PointedStep{"res/guide/yuan100.png", 0, Vec2(76.8f, 50)};
        default: return std::nullopt;
    }
}

Target functionButton(const Home& home, std::size_t index) {
    const Home* screen = &home;
    return [screen, index]() -> engine::Node* {
        return index < screen->functionMenuButtons.size() ? screen->functionMenuButtons[index] : nullptr;
    };
}

Target targetOf(const Home& home, int step) {
    const Home* screen = &home;
    switch (step) {
        case 2: return functionButton(home, kBoxFunction);
        case 3:
            return [screen]() -> engine::Node* {
                const kaixiangLayer* boxes = boxScreen(*screen);
                return boxes && boxes->canOpenBox ? boxes->boxSprite : nullptr;
            };
        case 4:
            return [screen]() -> engine::Node* {
                const OpenBoxLayer* prizes = prizeScreen(*screen);
                return prizes ? itemOf(prizes->okMenu) : nullptr;
            };
        case 5: return functionButton(home, kUpgradeFunction);
        case 6:
            return [screen]() -> engine::Node* {
                const auto* upgrade = dynamic_cast<shengjiLayer*>(openFunction(*screen, kUpgradeFunction));
                return upgrade ? itemOf(upgrade->upgradeButton) : nullptr;
            };
        case 7: return functionButton(home, 0);
        case 9:
            return [screen]() -> engine::Node* {
                return screen->cardSlots.empty() ? nullptr : screen->cardSlots.front().cellNode;
            };
        default: return [] { return nullptr; };
    }
}

// What ends the steps that wait for a screen: the screen the pointed button opens, or the
// prize screen that its OK closes. Watched every frame rather than guessed from the touch, so a
// touch that did not press the button leaves the step as it is.
std::function<bool()> screenDone(const Home& home, int step) {
    const Home* screen = &home;
    switch (step) {
        case 2: return [screen] { return openFunction(*screen, kBoxFunction) != nullptr; };
        case 4: return [screen] { return prizeScreen(*screen) == nullptr; };
        case 5: return [screen] { return openFunction(*screen, kUpgradeFunction) != nullptr; };
        case 7: return [screen] { return screen->currentFunctionLayer == screen; };
        default: return nullptr;
    }
}

std::int64_t gold() { return DataHandle::getInstance()->getAllSpinnerGold(); }

// Polls whatever `check` tests, not just gold: step 11 waits for a filled slot. The check repeats
// until its key is unscheduled. A new key also has to go in the list at the top of openGuide, or
// it would keep running in later steps.
void watchGold(Home& home, const char* key, std::function<void()> check) {
    home.schedule([check](float) { check(); }, kCheckSeconds, key);
}

void watchEveryFrame(Home& home, std::function<void()> check) {
    home.schedule([check](float) { check(); }, 0, kWatch);
}

}  // namespace

void Home::openGuide(int step) {
    // A check left by an earlier step must not move the guide from this one.
    for (const char* key : kChecks) unschedule(key);
    if (guideLayer) guideLayer->removeFromParent();
    guideLayer = nullptr;
    guideStep = -1;
    if (step < 0 || step > kLastStep) {
        engine::warn("openGuide: no step %d", step);
        return;
    }
    if (stepOnHome(step) && step < kLastStep) leadBackHome(*this);
    engine::Layer* layer = engine::Layer::create();
    addChild(layer, kGuideZ);
    guideLayer = layer;
    if (step < kLastStep) guideStep = step;
    const float h = visibleSize.height;
    Home& home = *this;

    if (const std::optional<PointedStep> pointed = pointedStep(step, h)) {
        const Target target = targetOf(home, step);
        const Vec2 at = centreOf(boxOnHome(home, target())).value_or(pointed->place);
        engine::ClippingNode* dark = addDarkening(layer, pointed->hole, at);
        engine::Armature* pointer = addPointer(layer, pointed->animation, at, 3);
        TouchRule rule = onTarget(home, target);
        if (step == 6) {
            // The player holds the button; the upgrade's success moves the guide on.
            rule = [rule, pointer](Vec2 p) {
                if (rule(p)) return true;
                if (pointer) pointer->setVisible(false);
                return false;
            };
        }
        addTouchRule(home, layer, rule);
        if (step == 3) {
            // The box opens under the player's touch; the guide steps aside until the prizes show.
            const Home* screen = this;
            watchEveryFrame(home, [screen, dark, pointer] {
                const kaixiangLayer* boxes = boxScreen(*screen);
                if (!boxes || !boxes->boxSprite || boxes->boxSprite->isVisible()) return;
                dark->setVisible(false);
                if (pointer) pointer->setVisible(false);
            });
        } else if (const std::function<bool()> done = screenDone(home, step)) {
            watchEveryFrame(home, [this, done, step] {
                if (done()) openGuide(step + 1);
            });
        }
        return;
    }
    switch (step) {
        case 0:
        case 8: {
            const float spinnerY = mainSpinner ? mainSpinner->getPositionY() : h / 2;
            engine::ClippingNode* dark = addDarkening(layer, "res/guide/yuan.png", Vec2(384, spinnerY));
            engine::Armature* pointer = addPointer(layer, 2, Vec2(384, spinnerY - kSwipePointerBelow), 2);
            addTouchRule(home, layer, spinnerAreaOnly(home));
            if (step == 0) {
                // Shared: the scheduler calls a copy of the check each time.
                auto lastRotation = std::make_shared<float>(mainSpinner ? mainSpinner->getRotation() : 0);
                watchGold(home, "guide_0", [this, dark, pointer, lastRotation] {
                    const std::int64_t g = gold();
                    if (g >= 6) {
                        unschedule("guide_0");
                        openGuide(1);
                        return;
                    }
                    if (g < 1) return;
                    // The player now spins freely: the darkening goes, the spinner-only rule
                    // stays, and the pointer shows again while the spinner stands still.
                    dark->setVisible(false);
                    const float rotation = mainSpinner ? mainSpinner->getRotation() : *lastRotation;
                    if (pointer) pointer->setVisible(rotation == *lastRotation);
                    *lastRotation = rotation;
                });
            } else {
                watchGold(home, "guide_8", [this] {
                    if (gold() < 101) return;
                    unschedule("guide_8");
                    DataHandle::getInstance()->setCardslotInfoToPlist(0, "isCanUnLocked", true);
                    addOrRefreshSlots();
                    openGuide(9);
                });
            }
            break;
        }
        case 1: {
            addDarkening(layer, "res/guide/yuan100.png", Vec2(500, 250));
            addPointer(layer, 0, Vec2(500, 250), 3);
            addTouchRule(home, layer, [](Vec2) { return true; });
            engine::Menu* gift = QuickC::addMenuImage(
                "res/openBox/liwu_03.png", "res/openBox/liwu_03.png", 500, 250, 2, layer,
                [this](engine::Ref*) {
                    DataHandle::getInstance()->setCurrentBoxNum(1);
                    openGuide(2);
                },
                false);
            if (gift && !gift->getChildren().empty()) gift->getChildren().front()->setScale(1.0f / 6);
            break;
        }
        case 10: {
            // Only Yes can answer: the unlock is part of the guide.
            PopupLayer* dialog = PopupLayer::create(
                TextTable::getInstance()->text("guide.unlockOffer"),
                [this] {
                    {
                        CommitScope commit;
                        setCurrentGoldNum(gold() - 100);
                        DataHandle::getInstance()->setCardslotInfoToPlist(0, "isCanUnLocked", false);
                        DataHandle::getInstance()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
                    }
                    addOrRefreshSlots();
                    openGuide(11);
                },
                this, false, 40, kDialogZ);
            if (dialog) keepOnScreen(dialog);
            const engine::RefPtr<engine::Node> yes(dialog ? itemOf(dialog->confirmMenu) : nullptr);
            const Target target = [yes] { return yes.get(); };
            addPointer(layer, 0, centreOf(boxOnHome(home, target())).value_or(Vec2(242, h / 2 - 100)), 31);
            engine::Layer* blocker = engine::Layer::create();
            layer->addChild(blocker, 20);
            addTouchRule(home, blocker, onTarget(home, target));
            break;
        }
        case 11: {
            layer->setPosition(Vec2(0, -kDrawerLift));
            addDarkening(layer, "res/guide/yuan330.png", Vec2(153, 350));
            runAction(drawerMove(home, true));
            moveMainSpinner(home, true);
            if (engine::Sprite* demo = QuickC::addSprite("res/spinner/02.png", 228, 299, 4, layer)) {
                demo->setScale(0.25f);
                demo->setOpacity(128);
                if (engine::Armature* pointer = addPointer(demo, 4, Vec2(250, 250), 1)) pointer->setScale(4);
                engine::RefPtr<engine::Sprite> held = demo;
                demo->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::MoveTo::create(1.5f, Vec2(78, 442)), engine::CallFunc::create([held] { held->setPosition(Vec2(228, 299)); }))));
            }
            // Only the spinners of the opened drawer's strip can be touched: the drag starts there.
            addTouchRule(home, layer, [this](Vec2 p) { return p.y >= 0 || !onBackpackSpinner(*this, p); });
            watchGold(home, "guide_11", [this] {
                if (cardSlots.empty() || !cardSlots.front().spinnerNode) return;
                unschedule("guide_11");
                openGuide(12);
            });
            break;
        }
        case 12: {
            addDarkening(layer, "res/guide/yuan330.png", Vec2(698, h - 245), 0.8f);
            runAction(drawerMove(home, false));
            moveMainSpinner(home, false);
            addTouchRule(home, layer, [this](Vec2) {
                openGuide(13);
                return true;
            });
            break;
        }
        case 13: {
            layer->addChild(engine::LayerColor::create(engine::Color4B{0, 0, 0, 128}));
            addTouchRule(home, layer, [](Vec2) { return true; });
            moveMainSpinner(home, true);
            runAction(engine::Sequence::create(
                drawerMove(home, true,
                           [this] {
                               if (backpackScrollView) backpackScrollView->scrollToPercentVertical(100, 1.0f, false);
                           }),
                engine::DelayTime::create(2.1f), engine::CallFunc::create([this] { moveMainSpinner(*this, false); }),
                drawerMove(home, false, [this] {
                    if (backpackScrollView) backpackScrollView->scrollToPercentVertical(0, 0, false);
                    openGuide(14);
                })));
            break;
        }
        case 14:
            DataHandle::getInstance()->setIsGuideFinish(true);
            openExtraProfit(false);
            break;
        default: break;
    }
}
