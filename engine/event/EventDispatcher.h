#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/event/EventCustom.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerCustom.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"

namespace engine {

class Node;

/// Delivers touches and custom events to listeners.
///
/// Touch listeners attached to a node (scene-graph priority) are asked in reverse draw order of
/// the running scene: the node drawn last first. A touch-began that returns true claims the
/// touch: its moved, ended and cancelled go to that listener; a swallowing claimer stops the
/// touch there. Listeners of nodes that are not running are skipped. Listeners may be added and
/// removed (their node too) during a dispatch: a removed listener is not called again, an added
/// one takes the next touch.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    ~EventDispatcher();

    /// Retains the listener; it lives as long as `node` or until removed. A custom listener
    /// added this way hears its events whatever the node's state.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Retains the listener; lower priorities are asked first, before scene-graph listeners
    /// for priorities below 0 and after them otherwise.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    /// A custom-event listener under `eventName`; returns it for later removal.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);
    /// Drops the listener; during a dispatch it is not called again.
    void removeEventListener(EventListener* listener);
    /// Every listener attached to `node`.
    void removeEventListenersForTarget(const Node* node);
    /// Every custom listener of `eventName`.
    void removeCustomEventListeners(const std::string& eventName);
    void removeAllEventListeners();
    /// Listeners registered and not removed.
    [[nodiscard]] std::size_t listenerCount() const;

    /// Synchronous: every live listener of the event's name, in order of registration.
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    /// Touch phases; `location` in design coordinates. A touch-began with the id of a live touch
    /// cancels that one first; moves and ends of unknown ids are ignored.
    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id, Vec2 location);

private:
    struct Registration {
        RefPtr<EventListener> listener;
        Node* node = nullptr;  // null for fixed priority
        int fixedPriority = 0;
        bool removed = false;
    };
    // A touch listener as asked during one dispatch; `node` is only read while the listener is
    // still registered, since a node's destruction unregisters its listeners first.
    struct TouchTarget {
        RefPtr<EventListenerTouchOneByOne> listener;
        Node* node = nullptr;
    };
    struct ActiveTouch {
        RefPtr<Touch> touch;
        std::vector<TouchTarget> claimers;
    };
    // Counts dispatches in flight; removals during one are deferred to its end.
    class DispatchScope {
    public:
        explicit DispatchScope(EventDispatcher& dispatcher);
        ~DispatchScope();
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;

    private:
        EventDispatcher& dispatcher_;
    };

    void addRegistration(EventListener* listener, Node* node, int fixedPriority);
    [[nodiscard]] std::vector<TouchTarget> touchListenersInOrder() const;
    [[nodiscard]] static bool canReceive(const TouchTarget& target);
    [[nodiscard]] std::vector<ActiveTouch>::iterator findTouch(int id);
    void finishTouch(int id, Vec2 location, bool cancelled);
    void compact();

    std::vector<Registration> registrations_;
    std::vector<ActiveTouch> touches_;
    int dispatching_ = 0;
};

}  // namespace engine
