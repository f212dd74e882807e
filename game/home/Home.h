#pragma once

#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "ui/SceneLayer.h"

namespace engine {
class Scene;
class Sprite;
class Touch;
class Event;
}  // namespace engine

/// The main screen: the big spinner that the player swipes, and everything around it.
class Home : public SceneLayer {
public:
    static Home* create();
    static engine::Scene* createScene();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    /// Makes the spinner with this id the main spinner.
    void setNewMainSpinner(const std::string& spinnerId);
    /// Stops the main spinner and forgets the swipe state.
    void resetSpinnerState();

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

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);

    engine::Sprite* drawerHandle = nullptr;
    engine::Sprite* mainSpinner = nullptr;
    int touchMode = 0;
    std::vector<double> swipeSpeeds;
    double dragTime = 0;
    engine::Vec2 touchBeginPoint;
    float touchTravel = 0;
    /// Retained: a finished rotation leaves the action manager but may still be the last entry.
    std::vector<engine::RefPtr<engine::Action>> spinActions;

private:
    void addTouchLayer();
    void swipeEnded(engine::Vec2 endPoint);
    [[nodiscard]] double lastSpinFactor() const;
};
