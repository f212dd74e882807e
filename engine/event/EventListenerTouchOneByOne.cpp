/*
 * Allocates listeners without throwing: null when memory runs out, otherwise left to the
 * autorelease pool.
 */
#include "engine/event/EventListenerTouchOneByOne.h"

#include <new>

namespace engine {

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener) listener->autorelease();
    return listener;
}

}  // namespace engine
