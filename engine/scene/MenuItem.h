#pragma once

#include <functional>

#include "engine/scene/Node.h"

namespace engine {

/// Base of the buttons a Menu holds. Anchored at its centre; opacity cascades to its pictures.
/// The menu calls selected / unselected while a touch is held on it and activate on release.
class MenuItem : public Node {
public:
    /// Gets the item that was pressed.
    using Callback = std::function<void(Ref*)>;

    /// An enabled item with no size; without a callback it does nothing when pressed.
    static MenuItem* create();
    static MenuItem* create(const Callback& callback);

    bool init() override;
    bool init(const Callback& callback);

    /// Fires the callback with this item, when enabled.
    virtual void activate();
    /// A touch is being held on the item.
    virtual void selected();
    /// The touch left the item, ended or was cancelled.
    virtual void unselected();
    /// A disabled item is not claimed by its menu and never fires.
    virtual void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    [[nodiscard]] bool isSelected() const { return selected_; }
    /// Replaces the callback; an empty one makes the item silent.
    void setCallback(const Callback& callback) { callback_ = callback; }

    MenuItem() = default;

private:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

}  // namespace engine
