#pragma once

#include <functional>

#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"

namespace engine {

class Touch;

/// One touch at a time. onTouchBegan returning true claims the touch.
class EventListenerTouchOneByOne : public EventListener {
public:
    /// Autoreleased, with no callbacks and not swallowing.
    static EventListenerTouchOneByOne* create();
    EventListenerTouchOneByOne() = default;

    /// A swallowing claimer keeps the touch from the listeners below it.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    [[nodiscard]] bool isSwallowTouches() const { return swallow_; }

    /// True claims the touch; without it the listener never claims.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    /// Claimers only, like the two below.
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

private:
    bool swallow_ = false;
};

}  // namespace engine
