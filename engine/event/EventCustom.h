#pragma once

#include <string>
#include <utility>

#include "engine/event/Event.h"

namespace engine {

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

}  // namespace engine
