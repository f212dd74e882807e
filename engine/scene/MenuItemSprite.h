#pragma once

#include "engine/scene/MenuItem.h"

namespace engine {

/// A button made of up to three pictures (any nodes, usually sprites), kept as its children at
/// its lower-left corner: the normal one, the one shown while pressed and the one shown while
/// disabled. A missing pressed or disabled picture falls back to the normal one. The item's
/// content size is the normal picture's.
class MenuItemSprite : public MenuItem {
public:
    /// `selected` and `disabled` may be null. A null `normal` is logged and replaced by an
    /// empty node, so the item exists but has no size.
    static MenuItemSprite* create(Node* normal, Node* pressed, const Callback& callback = nullptr);
    static MenuItemSprite* create(Node* normal, Node* pressed, Node* disabled, const Callback& callback = nullptr);

    using MenuItem::init;
    bool init(Node* normal, Node* pressed, Node* disabled, const Callback& callback);

    /// Replaces the picture (the old one is removed from the item; a node with another parent
    /// is moved over). Null is logged and ignored for the normal picture and removes the pressed
    /// or disabled one; a node that is already another picture of this item is refused.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    /// Null once the picture was removed from the item by other code.
    [[nodiscard]] Node* getNormalImage() const { return stillChild(normalImage_); }
    [[nodiscard]] Node* getSelectedImage() const { return stillChild(selectedImage_); }
    [[nodiscard]] Node* getDisabledImage() const { return stillChild(disabledImage_); }

    /// These three also show the picture of the new state.
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    MenuItemSprite() = default;

protected:
    /// Swaps `slot` for `image` among the children and shows the picture of the current state.
    void replaceImage(Node*& slot, Node* image, int localZOrder);

private:
    [[nodiscard]] Node* stillChild(Node* image) const;
    void forgetRemovedImages();
    void showCurrentImage();

    // Children of this item, so the item keeps them alive.
    Node* normalImage_ = nullptr;
    Node* selectedImage_ = nullptr;
    Node* disabledImage_ = nullptr;
};

}  // namespace engine
