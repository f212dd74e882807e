#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/CardslotDataHandle.h"
#include "engine/base/Geometry.h"
#include "ui/DataLabel.h"
#include "ui/SceneLayer.h"

namespace engine {
class Event;
class Label;
class Layer;
class Menu;
class MenuItem;
class Node;
class ParticleSystem;
class ProgressTimer;
class ScrollView;
class Sprite;
class Touch;
}  // namespace engine

/// The upgrade screen, opened over the Home screen: the spinner on the stand, the hold-to-upgrade
/// button with its progress bar, its own gold counter, and a drawer (the whole layer rises by
/// 400) with a grid of every spinner model to pick the stand spinner from. Holding the button for
/// 10.1 s turns the stand spinner into the next model of its series for gold, which is stored
/// only when the upgrade completes. Node references are non-owning.
class shengjiLayer : public SceneLayer {
public:
    static shengjiLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Lays the screen out, with the Home screen's main spinner on the stand.
    void onEnter() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;
    /// Stops the schedules and drops `goldData`.
    void onExitTransitionDidStart() override;

    /// Puts the spinner with this id on the stand and resets the upgrade; nothing when it is there already.
    void setNewUpgradeSpinner(const std::string& spinnerId);
    /// Cancels an unfinished upgrade (its gold is never taken) and shows whether the stand
    /// spinner can be upgraded.
    void resetUpgradeData();
    /// Gold an upgrade costs from this level: 100, 1000, 10000, 100000 for levels 1 to 4, else 0.
    static std::int64_t getReduceGoldNumByLevel(int level);
    /// Completes an upgrade: the stand spinner upgraded, the next one owned and on the stand,
    /// the gold stored, all in one commit.
    void upgradeSuccess();
    /// Draws this screen's gold counter the way the Home screen draws its own, at y H - 200.
    void changeGoldNumUI(std::int64_t gold);
    /// Every 2 s: gold the store gained (beyond what is shown and drained) reaches the counter.
    void monitorAndUpdateGoldNum(float dt);
    /// Shows a hint at the middle of the screen for about 1.4 s; `fontSize` and `z` are kept for
    /// the callers and do not change the label.
    void showTishiLabel(const std::string& text, int fontSize, int z, const std::string& fontFile);
    /// Builds the grid of every spinner model below the layer's bottom edge.
    void BackpacksInit();
    /// Shows the owned models of the grid and dims the others.
    void addOrRefreshBackpacks();
    static double pGetDistance(engine::Vec2 a, engine::Vec2 b);

    engine::Node* goldDrainNode = nullptr;
    engine::ParticleSystem* upgradeParticles = nullptr;
    bool acceptsTouches = true;
    engine::Sprite* whiteFlash = nullptr;
    std::vector<engine::Sprite*> lightRaySprites;
    engine::ScrollView* backpackScrollView = nullptr;
    engine::Label* tishiLabel = nullptr;
    engine::Sprite* newBadge = nullptr;
    std::vector<CardslotDataHandle> backpackEntries;
    float touchTravel = 0;
    /// 0: nothing; 1: the upgrade button is held; 2: the drawer handle is touched.
    int touchMode = 0;
    std::vector<engine::Sprite*> goldCounterSprites;
    /// Tag number: the gold shown; name number: the gold the running upgrade has drained.
    std::unique_ptr<DataLabel> goldData;
    /// Named by its spinner id.
    engine::Sprite* upgradeSpinner = nullptr;
    /// Named "up" while the drawer is closed, "down" while it is open.
    engine::Sprite* drawerHandle = nullptr;
    engine::Menu* upgradeButton = nullptr;
    engine::Sprite* upgradeBlockedMask = nullptr;
    engine::Sprite* progressBackground = nullptr;
    engine::ProgressTimer* upgradeProgress = nullptr;
    engine::Layer* backpackContainer = nullptr;
    /// Read once on entering: the language of the screen's hints.
    int languageIndex = 1;

private:
    /// Sizes the light plate behind the hint to its text and fits both between the margins.
    void placeHintPlate();
    /// The white flash, the particles, the badge and the node that drains the gold.
    void addUpgradeEffects();
    /// The button, its mask and the progress bar.
    void addUpgradeControls();
    void addTouchLayer();
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    [[nodiscard]] bool drawerClosed() const;
    void openDrawer();
    void closeDrawer();
    /// The button and the progress bar with its background; the mask is the caller's.
    void showUpgradeControls(bool shown);
    void pickFromBackpack(engine::Vec2 point);

    // The hold-to-upgrade process.
    [[nodiscard]] engine::MenuItem* upgradeButtonItem() const;
    [[nodiscard]] bool upgradeButtonContains(engine::Vec2 point) const;
    void pressUpgradeButton(engine::Vec2 point);
    void moveOnUpgradeButton(engine::Vec2 point);
    void releaseUpgradeButton();
    void startUpgrade(std::int64_t cost);
    void pauseUpgrade(bool paused);
    void addLightRay();
    void drainTick(std::int64_t cost);
    void playSuccessEffect();
    void afterSuccess();
};
