#include "engine/scene/MenuItemSprite.h"

#include <algorithm>

#include "engine/base/Logger.h"
#include "engine/base/RefPtr.h"

namespace engine {

namespace {

// The pictures share the item's space; one is visible at a time, so their order only matters
// for a renderer that draws hidden nodes.
constexpr int kNormalZ = 0;
constexpr int kSelectedZ = 1;
constexpr int kDisabledZ = 2;

}  // namespace

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* pressed, const Callback& callback) {
    return createNode<MenuItemSprite>(normal, pressed, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* pressed, Node* disabled, const Callback& callback) {
    return createNode<MenuItemSprite>(normal, pressed, disabled, callback);
}

bool MenuItemSprite::init(Node* normal, Node* pressed, Node* disabled, const Callback& callback) {
    if (!MenuItem::init(callback)) return false;
    if (!normal) {
        warn("MenuItemSprite: no normal picture; the button has no size");
        normal = Node::create();
    }
    setNormalImage(normal);
    setSelectedImage(pressed);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image, int localZOrder) {
    forgetRemovedImages();
    if (image == slot) return;
    if (image && (image == normalImage_ || image == selectedImage_ || image == disabledImage_)) {
        warn("MenuItemSprite: one node cannot be two pictures of a button; ignored");
        return;
    }
    // Held across the move: the old parent may own the only other reference.
    RefPtr<Node> keep(image);
    if (image && image->getParent()) image->removeFromParent(false);
    if (slot) removeChild(slot);
    slot = image;
    if (image) {
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(Vec2(0, 0));
        addChild(image, localZOrder);
    }
    showCurrentImage();
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!image) {
        warn("MenuItemSprite: null normal picture ignored");
        return;
    }
    replaceImage(normalImage_, image, kNormalZ);
    setContentSize(image->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(selectedImage_, image, kSelectedZ); }

void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(disabledImage_, image, kDisabledZ); }

void MenuItemSprite::selected() {
    MenuItem::selected();
    showCurrentImage();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    showCurrentImage();
}

void MenuItemSprite::setEnabled(bool enabled) {
    MenuItem::setEnabled(enabled);
    showCurrentImage();
}

// Game code may remove children of a button; a picture that left is no longer one. Only the
// pointer value is compared, so a picture destroyed meanwhile is never touched.
Node* MenuItemSprite::stillChild(Node* image) const {
    return image && std::find(children_.begin(), children_.end(), image) != children_.end() ? image : nullptr;
}

void MenuItemSprite::forgetRemovedImages() {
    for (Node** slot : {&normalImage_, &selectedImage_, &disabledImage_}) *slot = stillChild(*slot);
}

void MenuItemSprite::showCurrentImage() {
    forgetRemovedImages();
    Node* shown = normalImage_;
    if (!isEnabled()) {
        if (disabledImage_) shown = disabledImage_;
    } else if (isSelected() && selectedImage_) {
        shown = selectedImage_;
    }
    for (Node* image : {normalImage_, selectedImage_, disabledImage_}) {
        if (image) image->setVisible(image == shown);
    }
}

}  // namespace engine
