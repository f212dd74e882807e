#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/MenuItem.h"

namespace engine {

class Event;
class EventListenerTouchOneByOne;
class Touch;

/// A node holding menu items, at (0, 0) with its origin as anchor and the design area's size.
/// While on the stage it listens to touches (scene-graph priority, swallowing what it claims).
/// It claims a touch that begins on an enabled, visible item (the topmost, i.e. last drawn, when
/// items overlap) while it is enabled and it and all its ancestors are visible; the item is
/// shown pressed while the touch stays on it and fires when the touch ends on it. One touch at
/// a time. Opacity cascades to the items.
class Menu : public Node {
public:
    /// An empty menu.
    static Menu* create();
    /// A menu holding `item`; a null item gives an empty menu.
    static Menu* create(MenuItem* item);
    /// A menu holding the items in order; nulls are skipped.
    static Menu* createWithItems(const std::vector<MenuItem*>& items);

    bool init() override;
    bool init(const std::vector<MenuItem*>& items);

    /// A disabled menu claims no touches; a touch already held carries on.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    /// The item shown pressed under the held touch; null when none.
    [[nodiscard]] MenuItem* getSelectedItem() const { return selectedItem_.get(); }
    /// The enabled, visible item under `worldPoint` (design coordinates), topmost first; null when none.
    [[nodiscard]] MenuItem* itemAt(Vec2 worldPoint) const;
    /// True when the menu and every ancestor are visible.
    [[nodiscard]] bool isShownOnStage() const;

    /// Registers the touch listener.
    void onEnter() override;
    /// Unregisters it and lets go of a held item.
    void onExit() override;

    Menu() = default;

private:
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    // Drops the held item; it is unselected when it is still one of the menu's items.
    RefPtr<MenuItem> releaseSelection();

    RefPtr<EventListenerTouchOneByOne> listener_;
    // Retained only while a touch is held, so an item removed meanwhile is still safe to unselect.
    RefPtr<MenuItem> selectedItem_;
    bool tracking_ = false;
    bool enabled_ = true;
};

}  // namespace engine
