#pragma once

#include <functional>
#include <string>

#include "engine/event/EventCustom.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerCustom.h"

namespace engine {

/// Called for every custom event of its name.
class EventListenerCustom : public EventListener {
public:
    /// Autoreleased; usually made through EventDispatcher::addCustomEventListener.
    static EventListenerCustom* create(const std::string& eventName, const std::function<void(EventCustom*)>& callback);
    EventListenerCustom() = default;

    [[nodiscard]] const std::string& getEventName() const { return eventName_; }
    /// Calls the callback, if any.
    void invoke(EventCustom* event) {
        if (callback_) callback_(event);
    }

private:
    std::string eventName_;
    std::function<void(EventCustom*)> callback_;
};

}  // namespace engine
