#include "engine/scene/Menu.h"

#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"

namespace engine {

Menu* Menu::create() { return createNode<Menu>(); }

Menu* Menu::create(MenuItem* item) {
    return createWithItems(item ? std::vector<MenuItem*>{item} : std::vector<MenuItem*>{});
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) { return createNode<Menu>(items); }

bool Menu::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0, 0));
    setPosition(Vec2(0, 0));
    setContentSize(Director::getInstance()->getWinSize());
    setCascadeOpacityEnabled(true);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // The dispatcher stops calling the listener once the menu is gone (its destructor removes
    // it), so the raw `this` is never used after the menu dies.
    listener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    return true;
}

bool Menu::init(const std::vector<MenuItem*>& items) {
    if (!init()) return false;
    for (MenuItem* item : items) {
        if (item) addChild(item);
    }
    return true;
}

void Menu::onEnter() {
    Node::onEnter();
    if (!listener_->isRegistered()) {
        Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
}

void Menu::onExit() {
    // A touch held as the menu leaves the stage will not end here: let the item go now.
    releaseSelection();
    Director::getInstance()->getEventDispatcher().removeEventListener(listener_.get());
    Node::onExit();
}

bool Menu::isShownOnStage() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
    const Vec2 local = convertToNodeSpace(worldPoint);
    const std::vector<Node*>& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // An item without an area (a button whose picture is missing) cannot be pressed.
        const Rect box = item->getBoundingBox();
        if (box.size.width > 0 && box.size.height > 0 && box.containsPoint(local)) return item;
    }
    return nullptr;
}

RefPtr<MenuItem> Menu::releaseSelection() {
    RefPtr<MenuItem> item = std::move(selectedItem_);
    selectedItem_ = RefPtr<MenuItem>();
    tracking_ = false;
    if (item && item->getParent() == this) item->unselected();
    return item;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (tracking_ || !enabled_ || !isShownOnStage()) return false;
    MenuItem* item = itemAt(touch->getLocation());
    if (!item) return false;
    tracking_ = true;
    selectedItem_ = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    if (!tracking_) return;
    MenuItem* item = itemAt(touch->getLocation());
    if (item == selectedItem_.get()) return;
    if (selectedItem_ && selectedItem_->getParent() == this) selectedItem_->unselected();
    selectedItem_ = item;
    if (item) item->selected();
}

void Menu::onTouchEnded(Touch* touch, Event* event) {
    if (!tracking_) return;
    // The end may come without a move to its location: it counts only over the held item.
    onTouchMoved(touch, event);
    // The callback may remove the menu, or the item, from the scene.
    RefPtr<Menu> keep(this);
    RefPtr<MenuItem> item = releaseSelection();
    if (item && item->getParent() == this) item->activate();
}

void Menu::onTouchCancelled(Touch*, Event*) {
    if (tracking_) releaseSelection();
}

}  // namespace engine
