/*
 * Creates touch and custom listeners and hands them out autoreleased, so a caller keeps one by
 * retaining it or registering it with the dispatcher.
 */
#include "engine/event/EventListener.h"

#include <new>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    // The nothrow form gives null when memory runs out, and the caller receives that null.
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener) listener->autorelease();
    return listener;
}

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
