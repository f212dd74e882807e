#pragma once

#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchOneByOne;
class Label;
class Menu;
}  // namespace engine

/// The modal dialog: a dimmed cover, a panel with a message and either an OK button or a Yes
/// and a No button. While on the stage it claims every touch that its buttons do not take.
/// Any button first removes the dialog from its parent, then runs its action.
class PopupLayer : public engine::Layer {
public:
    using Action = std::function<void()>;

    /// Builds the dialog (OK alone when `okOnly`, else Yes and No; `fontSize` in design units)
    /// and adds it to `parent` with the z-order; null when it cannot be built. `confirm` is run
    /// by OK and Yes and must be set.
    static PopupLayer* create(const std::string& text, const Action& confirm, engine::Node* parent, bool okOnly,
                              int fontSize, int z);

    using engine::Layer::init;
    bool init(const std::string& text, const Action& confirm, bool okOnly, int fontSize);
    /// Run by No once the dialog is closed; without one, No only closes it.
    void setCancelCallback(const Action& callback) { cancelCallback = callback; }

    /// Registers the touch blocker.
    void onEnter() override;
    void onExit() override;

    Action cancelCallback;
    /// The menu of OK or Yes.
    engine::Menu* confirmMenu = nullptr;

private:
    /// Long texts wrap, then shrink, so that they stay on the panel above the buttons.
    static void fitOnPanel(engine::Label* label);
    engine::Menu* addButton(const std::string& picture, float x, float y, const Action& action);
    void close(const Action& then);

    engine::RefPtr<engine::EventListenerTouchOneByOne> blocker_;
};
