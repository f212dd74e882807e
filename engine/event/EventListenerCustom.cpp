/*
 * Builds a custom listener from a name and a callback and returns it autoreleased, or null when
 * the allocation fails.
 */
#include "engine/event/EventListenerCustom.h"

#include <new>

namespace engine {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (!listener) return nullptr;
    listener->eventName_ = eventName;
    listener->callback_ = callback;
    listener->autorelease();
    return listener;
}

}  // namespace engine
