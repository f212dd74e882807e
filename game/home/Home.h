#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "ui/SceneLayer.h"

namespace engine {
class Armature;
class Event;
class Label;
class Layer;
class Menu;
class ParticleSystem;
class ProgressTimer;
class Scene;
class ScrollView;
class Sprite;
class Touch;
}  // namespace engine

/// The main screen: the big spinner that the player swipes, the card slots and the backpack
/// strip, the counters, the function menu and the props. Feature screens open over it as
/// child layers. Node references below are non-owning: the nodes are children of this layer.
class Home : public SceneLayer {
public:
    static Home* create();
    static engine::Scene* createScene();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    // Main spinner, card slots and backpack strip.
    /// Makes the spinner with this id the main spinner.
    void setNewMainSpinner(const std::string& spinnerId);
    /// Stops the main spinner and removes its effects.
    void resetSpinnerState();
    /// Rebuilds the card-slot row from Cardslot.plist.
    void addOrRefreshSlots();
    /// Resizes `slotRotationSamples` to two entries per slot.
    void resetSlotAngleVec();
    /// Builds the backpack strip once.
    void BackpacksInit();
    /// Refreshes the strip's pictures without rebuilding it.
    void addOrRefreshBackpacks();
    /// Redraws the gold counter and stores the new total.
    void setCurrentGoldNum(std::int64_t gold);

    // Income: turns into gold, props, sounds, server time, flying coins.
    void adjustCircleNumUpdate(float dt);
    /// The prop buttons' actions.
    void useSpeedProp();
    void useGoldProp();

    // Counters and the function menu.
    void changeGoldNumUI(std::int64_t gold);
    void addFiveFunctionMenu();
    /// Captions the function buttons in the current language, replacing the captions they had.
    void captionFunctionMenu();
    void jumpToFunctionInterface(int index);
    void refreshMainInfo();
    /// `which` 0: the speed prop's count; any other value: the gold prop's.
    void changePropNumUI(int count, int which);
    void changeBoxTishiNumUI(int count);
    /// The box count under the boxes button, over every screen; nothing while there is no box.
    void showBoxCount(int count);

    // Offline profit and the in-game guide.
    void openExtraProfit(bool requestNow);
    void hangUpGetGoldLayer(int amount);
    /// The same; with `forfeitRest` its OK empties the purse, else takes the amount from it.
    void hangUpGetGoldLayer(int amount, bool forfeitRest);
    void openGuide(int step);

    // Kinetics of the main spinner and the slot spinners.
    void startAndClearTime();
    void mutUpdate(float dt);
    double getDragTime();
    static float pGetDistance(engine::Vec2 a, engine::Vec2 b);
    /// Angle in degrees at vertex a of the triangle a, b, c.
    static float getJiaodu(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c);
    /// 2 when p lies below the swipe line through b and e, 1 above, 0 on it.
    static int getDirOnePInTwoP(engine::Vec2 p, engine::Vec2 b, engine::Vec2 e);
    /// Signed swipe speed in hundreds of design units per second, or -1.0 without direction.
    double getSpeedNumByThreeP(engine::Vec2 begin, engine::Vec2 end, engine::Vec2 centre);
    /// [turns, seconds] for a speed.
    static std::vector<double> getQuanshuAndTimeBySpeed(double speed);
    void speedUpdate(float dt);
    /// Starts the endless turning of a card slot's spinner.
    void autoSpinnerRun(engine::Node* spinner, int slotIndex);

    /// Keeps a dialog (or the cover under it), already added to this layer, on the visible
    /// screen whatever the drawer's state, also while the drawer moves.
    void keepOnScreen(engine::Node* dialog);
    /// Moves the layer; its dialogs stay where the screen shows them.
    using SceneLayer::setPosition;
    void setPosition(const engine::Vec2& position) override;

    /// Where a touch starts a swipe of the main spinner, in this layer's space.
    [[nodiscard]] engine::Rect spinnerTouchArea() const;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    std::vector<engine::Sprite*> speedPropNumSprites;
    std::vector<engine::Sprite*> goldPropNumSprites;
    std::vector<std::uint32_t> spinSoundIds;
    engine::Menu* settingsButton = nullptr;
    engine::Layer* guideLayer = nullptr;
    /// The guide's step on the screen: 0 to 13, or -1 before it starts and once it is finished.
    int guideStep = -1;
    int slotSuitBonus = 1;
    std::vector<engine::Armature*> speedEffectArmatures;
    std::vector<engine::ParticleSystem*> speedEffectParticles;
    engine::Sprite* speedPropEffect = nullptr;
    std::vector<engine::Armature*> slotPayoutArmatures;
    std::vector<engine::ParticleSystem*> slotGoldPropParticles;
    double serverTimeTimer = 0;
    double propSecondTimer = 0;
    double coinFlightTimer = 0;
    double slotThreeCheckTimer = 0;
    bool halfTurnSoundLatch = false;
    engine::Label* boxNumLabel = nullptr;
    std::vector<std::string> functionMenuImages;
    std::vector<engine::Sprite*> functionMenuButtons;
    engine::Layer* currentFunctionLayer = nullptr;
    std::vector<engine::Sprite*> goldCounterSprites;
    std::vector<engine::Sprite*> boxNumSprites;
    engine::Sprite* mainSpinner = nullptr;
    engine::Menu* speedPropButton = nullptr;
    engine::Menu* goldPropButton = nullptr;
    engine::Sprite* drawerHandle = nullptr;
    int touchMode = 0;
    std::vector<double> swipeSpeeds;
    std::vector<CardslotDataHandle> cardSlots;
    double dragTime = 0;
    engine::Vec2 touchBeginPoint;
    float touchTravel = 0;
    /// Retained: a finished rotation leaves the action manager but may still be the last entry.
    std::vector<engine::RefPtr<engine::Action>> spinActions;
    std::vector<double> mainRotationHistory;
    std::vector<double> slotRotationSamples;
    std::vector<engine::ProgressTimer*> propTimeBars;
    std::vector<double> circleTotals;
    std::vector<CardslotDataHandle> backpackEntries;
    engine::Sprite* draggedSprite = nullptr;
    engine::Layer* backpackContainer = nullptr;
    engine::ScrollView* backpackScrollView = nullptr;
    engine::Menu* giftBoxButton = nullptr;

private:
    /// Dialogs that `keepOnScreen` holds in place, until they are seen closed.
    std::vector<engine::RefPtr<engine::Node>> onScreenDialogs;
    /// Returns to the foreground so far; shared with the server-time replies, which may
    /// outlive the screen.
    std::shared_ptr<unsigned> foregroundReturns = std::make_shared<unsigned>(0);

    void countForegroundReturns();
    /// Asks for the server time and stores it as the stamp the time away is measured from.
    void refreshServerTime();

    void addTouchLayer();
    void swipeEnded(engine::Vec2 endPoint);
    [[nodiscard]] double lastSpinFactor() const;

    // Drawer, drag and drop and slot unlocking, beside the swipe.
    /// The card slots' part of a touch began: empty when no slot takes the touch, else whether
    /// the touch is claimed.
    std::optional<bool> touchBeganOnSlots();
    void touchBeganOnBackpack(engine::Touch* touch);
    void gestureMoved(engine::Touch* touch);
    void gestureEnded();
    /// True while the drawer's 0.1 s move runs: the handle keeps its old state until it ends.
    [[nodiscard]] bool drawerMoving() const;

    // Pieces of the main spinner's set-up and of the income tick, in the tick's order.
    void addMainSpinnerEffect(const std::string& spinnerId);
    /// Marks the card slot at `position` as unlockable and rebuilds the row.
    void offerSlot(int position);
    void updateSlotSuitBonus();
    /// True when the main spinner moved this frame; `lastDelta` gets the degrees counted.
    /// Payments due are added to `earned`.
    bool countMainTurns(double rot, double& lastDelta, std::optional<std::int64_t>& earned);
    void countSlotTurns(std::optional<std::int64_t>& earned);
    void showSpeedEffects(bool show);
    void offerSlotsByProgress(float dt);
    void playTickSound(double rot);
    void countPropsDown();
    void throwCoins();
    /// `which` 0: the speed prop; 1: the gold prop.
    void startProp(int which);

    // Pieces of the screen's assembly, the gift box and the function menu.
    void addSpeedPropEffect();
    /// A prop button at (698, y) with its time bar appended to `propTimeBars`.
    engine::Menu* addPropButton(const std::string& picture, float y, void (Home::*action)());
    void addSlotPayoutEffects();
    void openSettings();
    [[nodiscard]] bool isFunctionOpen(int index) const;
    void showGiftBox();
    void closeGiftBox();
    void offerGift();
    void addFunctionMenuTouch();
    /// Index of the function button under a point of this layer; -1 for none.
    [[nodiscard]] int functionButtonAt(engine::Vec2 point) const;
    void closeFunctionLayer();
};
