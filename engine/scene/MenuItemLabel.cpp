/*
 * Keeps one child node as the button's face and makes the button follow it: setLabel and setString
 * copy its size, and applyLabelColor gives it either the item's own colour or the disabled one.
 * The current child is looked up through getLabel, which checks that it is still attached.
 */
#include "engine/scene/MenuItemLabel.h"

#include <algorithm>

#include "engine/base/Logger.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Label.h"

namespace engine {

MenuItemLabel* MenuItemLabel::create(Node* label, const Callback& callback) {
    return createNode<MenuItemLabel>(label, callback);
}

bool MenuItemLabel::init(Node* label, const Callback& callback) {
    if (!MenuItem::init(callback)) return false;
    if (!label) {
        warn("MenuItemLabel: no label; the button has no size");
        label = Node::create();
    }
    setLabel(label);
    return true;
}

Node* MenuItemLabel::getLabel() const {
    // Compared by value only: a label removed (and destroyed) by other code is never touched.
    return label_ && std::find(children_.begin(), children_.end(), label_) != children_.end() ? label_ : nullptr;
}

void MenuItemLabel::setLabel(Node* label) {
    if (!label) {
        warn("MenuItemLabel: null label ignored");
        return;
    }
    Node* current = getLabel();
    if (label == current) return;
    // The old parent may own the only other reference, so this one keeps the label alive between
    // removeFromParent and addChild.
    RefPtr<Node> keep(label);
    if (label->getParent()) label->removeFromParent(false);
    if (current) removeChild(current);
    label_ = label;
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(Vec2(0, 0));
    addChild(label);
    setContentSize(label->getContentSize());
    applyLabelColor();
}

void MenuItemLabel::setString(const std::string& text) {
    auto* label = dynamic_cast<Label*>(getLabel());
    if (!label) return;
    label->setString(text);
    // New text can change the label's size, and the area that takes touches has to follow.
    setContentSize(label->getContentSize());
}

std::string MenuItemLabel::getString() const {
    auto* label = dynamic_cast<Label*>(getLabel());
    return label ? label->getString() : std::string();
}

void MenuItemLabel::setColor(const Color3B& color) {
    MenuItem::setColor(color);
    applyLabelColor();
}

void MenuItemLabel::setDisabledColor(const Color3B& color) {
    disabledColor_ = color;
    applyLabelColor();
}

void MenuItemLabel::applyLabelColor() {
    if (Node* label = getLabel()) label->setColor(isEnabled() ? getColor() : disabledColor_);
}

void MenuItemLabel::selected() {
    // Saved only on the first of repeated calls. At scale 1.5 a press gives 1.8; a second call
    // would otherwise save 1.8 and grow to 2.16.
    if (!isSelected()) scaleBeforePress_ = Vec2(getScaleX(), getScaleY());
    MenuItem::selected();
    setScale(scaleBeforePress_.x * kPressedZoom, scaleBeforePress_.y * kPressedZoom);
}

void MenuItemLabel::unselected() {
    // Must precede MenuItem::unselected, which clears the flag tested here. Without a press the
    // scale stays untouched.
    if (isSelected()) setScale(scaleBeforePress_.x, scaleBeforePress_.y);
    MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled) {
    // The flag is set first because applyLabelColor reads it.
    MenuItem::setEnabled(enabled);
    applyLabelColor();
}

}  // namespace engine
