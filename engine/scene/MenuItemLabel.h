#pragma once

#include <string>

#include "engine/scene/MenuItem.h"

namespace engine {

/// A text button: a label (any node; text calls reach it when it is a Label) kept as the
/// item's child at its lower-left corner, so the item is as large as the label. Pressed, it
/// grows to 1.2 times its scale; disabled, the label takes the disabled colour.
class MenuItemLabel : public MenuItem {
public:
    /// Scale factor while pressed.
    static constexpr float kPressedZoom = 1.2f;

    /// A null label is logged and replaced by an empty node (no size, never pressed).
    static MenuItemLabel* create(Node* label, const Callback& callback = nullptr);

    using MenuItem::init;
    bool init(Node* label, const Callback& callback);

    /// Replaces the label; the old one is removed. Null is logged and ignored.
    void setLabel(Node* label);
    /// Null once other code removed the label from the item.
    [[nodiscard]] Node* getLabel() const;
    /// Sets the label's text and resizes the item; ignored when the label is not a Label.
    void setString(const std::string& text);
    /// Empty when the label is not a Label.
    [[nodiscard]] std::string getString() const;

    /// The colour of the text while enabled.
    void setColor(const Color3B& color) override;
    /// The colour of the text while disabled; grey by default.
    void setDisabledColor(const Color3B& color);
    [[nodiscard]] const Color3B& getDisabledColor() const { return disabledColor_; }

    /// Grows by kPressedZoom, and back.
    void selected() override;
    void unselected() override;
    /// Also recolours the label.
    void setEnabled(bool enabled) override;

    MenuItemLabel() = default;

private:
    void applyLabelColor();

    Node* label_ = nullptr;  // a child of the item
    Color3B disabledColor_{126, 126, 126};
    Vec2 scaleBeforePress_{1, 1};  // x and y scale
};

}  // namespace engine
