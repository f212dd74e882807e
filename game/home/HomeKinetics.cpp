/*
 * Turns touches on the Home screen into spinner rotation. A touch starts the drag clock and is
 * sorted into a mode; when a swipe on the spinner area ends, its direction and pace become a
 * signed speed, a table turns that speed into turns and seconds, and a rotation starts on the main
 * spinner. speedUpdate then lowers the pace of the last entry in spinActions step by step. Slot
 * spinners run apart from this, on an endless rotation started by autoSpinnerRun.
 */
#include <algorithm>
#include <cmath>

#include "engine/actions/RepeatForever.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/Speed.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"

namespace {

constexpr const char* kMutUpdate = "mutUpdate";
constexpr const char* kSpeedUpdate = "speedUpdate";

// Slot spinners divide their base duration by entry 1 of this list, whatever the slot.
constexpr double kSlotSpeedFactors[] = {1.9, 1.0, 0.9, 1.1, 1.0, 0.9, 1.0, 1.0, 0.9, 1.0};

// above is an exclusive bound on the speed's magnitude. swipeEnded multiplies a row's turns by 720
// degrees, so 50 means 36000 degrees, or 100 full turns.
struct SpeedRow {
    double above;
    double turns;
    double seconds;
};

// Must stay sorted from the highest bound down, as the first match wins: 65 stops at the row above
// 60, and 70 itself does too.
constexpr SpeedRow kSpeedTable[] = {
    {70, 50, 7.5}, {60, 17, 7.5}, {50, 15, 7.5}, {40, 12, 6}, {30, 9, 5}, {20, 4, 3}, {10, 3, 3},
};

}  // namespace

void Home::startAndClearTime() {
    dragTime = 0;
    unschedule(kMutUpdate);
    schedule([this](float dt) { mutUpdate(dt); }, kMutUpdate);
}

void Home::mutUpdate(float dt) { dragTime += static_cast<double>(dt); }

// Reading the time also stops the clock, so it is read once, when the swipe ends.
double Home::getDragTime() {
    unschedule(kMutUpdate);
    return dragTime;
}

float Home::pGetDistance(engine::Vec2 a, engine::Vec2 b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// The angle at a between the lines to b and c, in degrees from 0 to 180, by the law of cosines.
// With a (0, 0), b (100, 0) and c (0, 50) the ratio is 0 and the angle 90; if a meets b or c the
// result is 0.
float Home::getJiaodu(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c) {
    const float d1 = pGetDistance(b, c);
    const float d2 = pGetDistance(a, c);
    const float d3 = pGetDistance(b, a);
    if (d2 == 0 || d3 == 0) return 0;
    float ratio = (d2 * d2 + d3 * d3 - d1 * d1) / ((d2 + d2) * d3);
    // Float rounding can push a straight swipe just past ±1, where arccos has no value.
    ratio = std::clamp(ratio, -1.0f, 1.0f);
    return static_cast<float>(std::acos(static_cast<double>(ratio)) / 3.1415926 * 180);
}

int Home::getDirOnePInTwoP(engine::Vec2 p, engine::Vec2 b, engine::Vec2 e) {
    const float yLine = (p.x - b.x) / (e.x - b.x) * (e.y - b.y) + e.y;
    if (p.y < yLine) return 2;
    if (p.y > yLine) return 1;
    return 0;
}

// The result is in hundreds of units per second: 300 units in 0.1 s give a magnitude of 30. A
// return of -1.0 from the direction test makes the caller drop the swipe.
double Home::getSpeedNumByThreeP(engine::Vec2 begin, engine::Vec2 end, engine::Vec2 centre) {
    const double t = getDragTime();
    const float angle = getJiaodu(begin, begin + engine::Vec2(100, 0), end);
    const int dir = getDirOnePInTwoP(centre, begin, end);
    if (dir == 0) return -1.0;
    float d = 0;
    // The longer axis gives the distance, while the sign follows x: positive for a swipe to the
    // left, negative for one to the right. dir then keeps or flips that sign.
    if (angle <= 45 || angle >= 135) {
        d = begin.x - end.x;
    } else if (angle > 45 && angle <= 90 && begin.y < end.y) {
        d = begin.y - end.y;
    } else if (angle > 90 && angle < 135 && begin.y > end.y) {
        d = begin.y - end.y;
    } else if (angle > 90 && angle < 135 && begin.y < end.y) {
        d = -(begin.y - end.y);
    } else if (angle > 45 && angle <= 90 && begin.y > end.y) {
        d = -(begin.y - end.y);
    } else {
        return 0;
    }
    const double speed = static_cast<double>(d) / t / 100.0;
    return dir == 1 ? speed : -speed;
}

std::vector<double> Home::getQuanshuAndTimeBySpeed(double speed) {
    const double magnitude = std::fabs(speed);
    // A magnitude of 10 or less matches no row and keeps these values. swipeEnded knows this
    // gentle case by turns of at most 1, so the turns of a table row must stay above 1.
    double turns = 0.5;
    double seconds = 2;
    for (const auto& row : kSpeedTable) {
        if (magnitude > row.above) {
            turns = row.turns;
            seconds = row.seconds;
            break;
        }
    }
    return {speed < 0 ? -turns : turns, seconds};
}

double Home::lastSpinFactor() const {
    if (spinActions.empty()) return 0;
    // A half-turn rotation has no speed control; it turns at its own pace, factor 1.
    const auto* speed = dynamic_cast<const engine::Speed*>(spinActions.back().get());
    return speed ? static_cast<double>(speed->getSpeed()) : 1.0;
}

// Runs every half second: the factor falls by 0.1 until it is about 0.1, then by 0.01 for a soft
// stop. At 0 the rotation stays on the spinner without moving it, and the next swipe finds no
// speed left to add.
void Home::speedUpdate(float) {
    if (!mainSpinner || mainSpinner->getNumberOfRunningActions() == 0 || spinActions.empty()) {
        unschedule(kSpeedUpdate);
        return;
    }
    auto* speed = dynamic_cast<engine::Speed*>(spinActions.back().get());
    if (!speed) {
        // The last rotation is a half turn without a speed control: nothing left to slow down.
        unschedule(kSpeedUpdate);
        return;
    }
    const double f = static_cast<double>(speed->getSpeed());
    double next = f > 0.1 ? f - 0.1 : f - 0.01;
    if (next <= 0) {
        next = 0;
        unschedule(kSpeedUpdate);
    }
    speed->setSpeed(static_cast<float>(next));
}

// Turns 720 degrees in one second, repeated. countPropsDown finds the action by its tag and
// doubles its factor while the speed prop runs.
void Home::autoSpinnerRun(engine::Node* spinner, int slotIndex) {
    const float duration = static_cast<float>(1.0 / kSlotSpeedFactors[1]);
    auto* turning = engine::Speed::create(engine::RepeatForever::create(engine::RotateBy::create(duration, 720)), 1.0f);
    turning->setTag(1000 + slotIndex);
    if (spinner) spinner->runAction(turning);
}

void Home::addTouchLayer() {
    auto* touchLayer = engine::Layer::create();
    addChild(touchLayer, 5);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](engine::Touch* t, engine::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [](engine::Touch*, engine::Event*) {};
    engine::Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, touchLayer);
}

engine::Rect Home::spinnerTouchArea() const {
    // A tall frame's extra height lifts the spinner (at H / 2) and what lies above it, so the
    // area grows by it too and keeps the whole spinner.
    const float extra = std::max(0.0f, visibleSize.height - 1366);
    return engine::Rect(0, 150, 768, 800 + extra);
}

// The order decides who gets a touch: slots, the spinner area, the drawer handle, then the
// backpack. Mode, travel and clock are reset before that, since a cancelled touch leaves them as
// they were.
bool Home::onTouchBegan(engine::Touch* touch, engine::Event*) {
    touchBeginPoint = convertToNodeSpace(touch->getLocation());
    startAndClearTime();
    touchTravel = 0;
    touchMode = 0;
    if (const std::optional<bool> claimed = touchBeganOnSlots()) return *claimed;
    const bool drawerClosed = !drawerHandle || drawerHandle->getName() == "up";
    if (spinnerTouchArea().containsPoint(touchBeginPoint) && drawerClosed) {
        touchMode = 1;
        return true;
    }
    // A second tap during the drawer's move would start it again from the old state.
    if (drawerHandle && drawerHandle->getBoundingBox().containsPoint(touchBeginPoint) &&
        DataHandle::getInstance()->getIsGuideFinish() && !drawerMoving()) {
        touchMode = 2;
        return true;
    }
    touchBeganOnBackpack(touch);
    return true;
}

void Home::onTouchMoved(engine::Touch* touch, engine::Event*) {
    const engine::Vec2 previous = convertToNodeSpace(touch->getPreviousLocation());
    const engine::Vec2 current = convertToNodeSpace(touch->getLocation());
    // Sums the path, so a swipe out and back still counts as long.
    touchTravel += pGetDistance(previous, current);
    gestureMoved(touch);
}

void Home::onTouchEnded(engine::Touch* touch, engine::Event*) {
    // Less than 5 units of travel is a tap and turns nothing.
    if (touchMode == 1 && touchTravel >= 5) swipeEnded(convertToNodeSpace(touch->getLocation()));
    gestureEnded();
}

void Home::swipeEnded(engine::Vec2 endPoint) {
    if (!mainSpinner) return;
    double current = 0;
    if (mainSpinner->getNumberOfRunningActions() > 0 && !spinActions.empty() && !swipeSpeeds.empty()) {
        current = lastSpinFactor() * swipeSpeeds.back();
    }
    double speed = getSpeedNumByThreeP(touchBeginPoint, endPoint, mainSpinner->getPosition());
    if (speed == -1.0) return;
    // A swipe along with the turning adds what is left of it: an earlier 40 at factor 0.5 leaves
    // 20, a new 25 makes 45, and the table gives 12 turns in 6 s. A swipe against it counts alone.
    if (speed * current > 0) speed += current;
    swipeSpeeds.push_back(speed);

    const std::vector<double> plan = getQuanshuAndTimeBySpeed(speed);
    const double turns = plan[0];
    const double seconds = plan[1];
    if (std::fabs(turns) > 1) {
        auto* rotation = engine::RotateBy::create(static_cast<float>(seconds), static_cast<float>(turns * 720));
        auto* control = engine::Speed::create(rotation, 1.0f);
        // The new rotation takes over: in the same direction its speed already holds what the
        // old one still had, and against it the old turning is what the swipe stopped. Left
        // running, an old rotation would add its speed on top and, not being slowed down any
        // more, lurch the spinner when it ran out.
        for (const auto& older : spinActions) mainSpinner->stopAction(older.get());
        spinActions.clear();
        mainSpinner->runAction(control);
        spinActions.emplace_back(control);
        unschedule(kSpeedUpdate);
        schedule([this](float dt) { speedUpdate(dt); }, 0.5f, kSpeedUpdate);
    } else {
        mainSpinner->stopAllActions();
        spinActions.clear();
        // Half a turn, 180 degrees in 2 s, with no speed control. A speedUpdate that is still
        // scheduled finds this out and ends itself.
        auto* rotation = engine::RotateBy::create(static_cast<float>(seconds), static_cast<float>(turns * 360));
        mainSpinner->runAction(rotation);
        spinActions.emplace_back(rotation);
    }

    while (swipeSpeeds.size() > 2) swipeSpeeds.erase(swipeSpeeds.begin());
}
