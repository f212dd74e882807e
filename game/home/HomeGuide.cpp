#include <functional>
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
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/PopupLayer.h"
#include "ui/QuickC.h"
#include "ui/TextTable.h"

namespace {

using engine::Rect;
using engine::Vec2;

constexpr int kGuideZ = 35;
constexpr int kDialogZ = 30;
constexpr float kDrawerLift = 400;
constexpr float kSpinnerDrop = 170;
constexpr float kMoveSeconds = 0.1f;
constexpr float kCheckSeconds = 0.1f;
constexpr const char* kPointerFile = "res/ani/yindao/yindao.ExportJson";

/// What a step's touch began does with a touch, at a point of the Home layer: let it through
/// to the screens below (false) or claim and block it (true).
using TouchRule = std::function<bool(Vec2 homePoint)>;

bool inside(const Rect& rect, Vec2 p) { return rect.containsPoint(p); }

/// The screen darkened except where the hole picture is opaque.
engine::ClippingNode* addDarkening(engine::Layer* layer, const std::string& hole, Vec2 at, float scale = 1) {
    engine::RefPtr<engine::Sprite> stencil = engine::Sprite::create(hole);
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
    listener->setSwallowTouches(true);
    Home* screen = &home;
    listener->onTouchBegan = [screen, rule](engine::Touch* touch, engine::Event*) {
        return rule(screen->convertToNodeSpace(touch->getLocation()));
    };
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, node);
}

// A rule for the steps that wait for one button: a touch on it moves the guide to `next` and
// goes through to press it; everything else is blocked.
TouchRule advanceOn(Home& home, Rect button, int next) {
    Home* screen = &home;
    return [screen, button, next](Vec2 p) {
        if (!inside(button, p)) return true;
        screen->openGuide(next);
        return false;
    };
}

bool onSettingsButton(const Home& home, Vec2 homePoint) {
    if (!home.settingsButton) return false;
    const Vec2 world = home.convertToWorldSpace(homePoint);
    for (engine::Node* item : home.settingsButton->getChildren()) {
        if (item->getBoundingBox().containsPoint(home.settingsButton->convertToNodeSpace(world))) return true;
    }
    return false;
}

// Steps 0 and 8: the spinner area plays, the settings button and the rest are blocked.
TouchRule spinnerAreaOnly(const Home& home) {
    const Home* screen = &home;
    return [screen](Vec2 p) { return !inside(screen->spinnerTouchArea(), p) || onSettingsButton(*screen, p); };
}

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
    return engine::Sequence::create(engine::MoveTo::create(kMoveSeconds, Vec2(0, y)), engine::CallFunc::create([screen, open, then] {
                                        setHandle(*screen, open);
                                        if (then) then();
                                    }));
}

// Steps 2, 4, 5 and 7 point at one button: its touch moves the guide on and presses it.
struct ButtonStep {
    const char* hole;
    Vec2 holeAt;
    Vec2 pointerAt;
    Rect button;
};

std::optional<ButtonStep> buttonStep(int step, float h) {
    switch (step) {
        case 2: return ButtonStep{"res/guide/yuan170.png", Vec2(384, h - 46), Vec2(384, h - 46), Rect(309.2f, h - 92, 150, 92)};
        case 4:
            return ButtonStep{"res/guide/yuan330.png", Vec2(384, h / 2 - 390), Vec2(384, h / 2 - 440),
                              Rect(229, h / 2 - 495.5f, 310, 111)};
        case 5:
            return ButtonStep{"res/guide/yuan170.png", Vec2(230.4f, h - 46), Vec2(230.4f, h - 46),
                              Rect(155.6f, h - 92, 150, 92)};
        case 7: return ButtonStep{"res/guide/yuan170.png", Vec2(76.8f, h - 46), Vec2(76.8f, h - 46), Rect(0, h - 92, 150, 92)};
        default: return std::nullopt;
    }
}

std::int64_t gold() { return DataHandle::getInstance()->getAllSpinnerGold(); }

void watchGold(Home& home, const char* key, std::function<void()> check) {
    home.schedule([check](float) { check(); }, kCheckSeconds, key);
}

}  // namespace

void Home::openGuide(int step) {
    // A check left by an earlier step must not move the guide from this one.
    for (const char* key : {"guide_0", "guide_8", "guide_11"}) unschedule(key);
    if (guideLayer) guideLayer->removeFromParent();
    engine::Layer* layer = engine::Layer::create();
    addChild(layer, kGuideZ);
    guideLayer = layer;
    const float h = visibleSize.height;
    Home& home = *this;

    if (const std::optional<ButtonStep> button = buttonStep(step, h)) {
        addDarkening(layer, button->hole, button->holeAt);
        addPointer(layer, 0, button->pointerAt, 3);
        addTouchRule(home, layer, advanceOn(home, button->button, step + 1));
        return;
    }
    switch (step) {
        case 0:
        case 8: {
            addDarkening(layer, "res/guide/yuan.png", Vec2(384, h / 2));
            addPointer(layer, 2, Vec2(384, 320), 2);
            addTouchRule(home, layer, spinnerAreaOnly(home));
            if (step == 0) {
                watchGold(home, "guide_0", [this] {
                    const std::int64_t g = gold();
                    if (g >= 1 && guideLayer) {
                        guideLayer->removeFromParent();
                        guideLayer = nullptr;
                    }
                    if (g >= 6) {
                        unschedule("guide_0");
                        openGuide(1);
                    }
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
        case 3: {
            engine::ClippingNode* dark = addDarkening(layer, "res/guide/yuan.png", Vec2(384, h / 2 + 100));
            engine::Armature* pointer = addPointer(layer, 0, Vec2(384, h / 2 + 100), 3);
            // The box opens under the player's touch; the guide steps aside until the prizes show.
            addTouchRule(home, layer, [dark, pointer, h](Vec2 p) {
                if (!inside(Rect(179, h / 2 + 100 - 225, 410, 450), p)) return true;
                dark->setVisible(false);
                if (pointer) pointer->setVisible(false);
                return false;
            });
            break;
        }
        case 6: {
            addDarkening(layer, "res/guide/yuan330.png", Vec2(384, 180));
            engine::Armature* pointer = addPointer(layer, 3, Vec2(384, 180), 3);
            // The player holds the button; the upgrade's success moves the guide on.
            addTouchRule(home, layer, [pointer](Vec2 p) {
                if (!inside(Rect(229, 124.5f, 310, 111), p)) return true;
                if (pointer) pointer->setVisible(false);
                return false;
            });
            break;
        }
        case 9:
            addDarkening(layer, "res/guide/yuan100.png", Vec2(76.8f, 50));
            addPointer(layer, 0, Vec2(76.8f, 50), 3);
            addTouchRule(home, layer, [](Vec2 p) { return !inside(Rect(0, 0, 151, 100), p); });
            break;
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
            addPointer(layer, 0, Vec2(242, h / 2 - 100), 31);
            engine::Layer* blocker = engine::Layer::create();
            layer->addChild(blocker, 20);
            addTouchRule(home, blocker, [h](Vec2 p) { return !inside(Rect(162, h / 2 - 153, 160, 107), p); });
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
            // Only the opened drawer's strip can be touched: the drag starts there.
            addTouchRule(home, layer, [](Vec2 p) { return p.y >= 0; });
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
        default:
            engine::warn("openGuide: no step %d", step);
            break;
    }
}
