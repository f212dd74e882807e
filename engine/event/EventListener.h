#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class Node;
class Touch;

/// A touch or custom event being delivered.
class Event {
public:
    enum class Type { Touch, Custom };
    explicit Event(Type type) : type_(type) {}
    virtual ~Event() = default;
    [[nodiscard]] Type getType() const { return type_; }
    /// Later listeners are not asked.
    void stopPropagation() { stopped_ = true; }
    [[nodiscard]] bool isStopped() const { return stopped_; }

private:
    Type type_;
    bool stopped_ = false;
};

/// A custom event: a name and an optional pointer the poster owns.
class EventCustom : public Event {
public:
    explicit EventCustom(std::string name, void* userData = nullptr)
        : Event(Type::Custom), name_(std::move(name)), userData_(userData) {}
    [[nodiscard]] const std::string& getEventName() const { return name_; }
    [[nodiscard]] void* getUserData() const { return userData_; }

private:
    std::string name_;
    void* userData_;
};

/// Base of the listeners; disabled listeners are skipped.
class EventListener : public Ref {
public:
    /// A disabled listener stays registered but is not called.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    /// Cleared when the dispatcher drops the listener.
    [[nodiscard]] bool isRegistered() const { return registered_; }
    /// Kept by the dispatcher; not for other callers.
    void setRegistered(bool registered) { registered_ = registered; }

protected:
    EventListener() = default;

private:
    bool enabled_ = true;
    bool registered_ = false;
};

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
