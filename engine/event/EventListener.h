#pragma once

#include "engine/base/Ref.h"

namespace engine {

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

}  // namespace engine
