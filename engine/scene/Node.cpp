/*
 * Keeps the scene graph: each node owns its children through retain and release, and stage
 * callbacks, transforms, opacity and drawing all follow the parent links. Adding ends in
 * insertChild and removal in detachChild, which keep parent_, the reference count and the
 * enter/exit callbacks in step. Sorting is lazy: changes to the children only clear
 * childrenSorted_, and getChildren or visit sorts when the order is needed. Actions and schedules
 * are not stored here; they are forwarded to the Director's managers with the node as their
 * target.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Touch.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

namespace {

// Stage callbacks may add or remove siblings, so they walk a retained copy of the children.
std::vector<RefPtr<Node>> snapshot(const std::vector<Node*>& children) {
    return {children.begin(), children.end()};
}

}  // namespace

Node* Node::create() { return createNode<Node>(); }

// Children that someone else still retains live on as parentless nodes, hence the cleared parent_.
// No exit callbacks run here. The three Director services are told to drop this node because they
// are keyed by its address, which is about to become invalid.
Node::~Node() {
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    Director* director = Director::getInstance();
    director->getScheduler().unscheduleAllForTarget(this);
    director->getActionManager().removeAllActionsFromTarget(this);
    director->getEventDispatcher().removeEventListenersForTarget(this);
}

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) {
    // A child that already has a parent is ignored, not moved: remove it from the old parent
    // first.
    if (!child || child->parent_ || child == this) return;
    insertChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the add because a running parent calls the child's onEnter during the add, and
    // that callback can then read the tag.
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZOrder);
}

// The links and the list are complete before onEnter runs, so the callback sees a fully attached
// child. A parent already on stage brings the newcomer to its own stage state, including the
// finished transition; otherwise the child waits for the parent's onEnter.
void Node::insertChild(Node* child, int localZOrder) {
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->arrival_ = nextArrival_++;
    children_.push_back(child);
    childrenSorted_ = false;
    if (running_) {
        child->onEnter();
        if (transitionFinished_) child->onEnterTransitionDidFinish();
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    // A null pointer or a node that is not a child of this one is simply not found, and nothing
    // happens.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) detachChild(static_cast<std::size_t>(it - children_.begin()), cleanup);
}

void Node::detachChild(std::size_t index, bool cleanup) {
    Node* child = children_[index];
    // Keeps the child alive through the callbacks, which may themselves remove it and drop the
    // parent's reference.
    RefPtr<Node> keep(child);
    // Exit and cleanup run while parent_ is still set, so the callbacks can reach the parent.
    if (child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // The exit callbacks may have reordered or removed children: look the child up again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // A callback has already detached the child through a nested call, which also released it;
    // going on would release it twice.
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

// Takes the last child and rereads the size on each pass, since exit callbacks may change the list
// in between.
void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

// The parent's reference may be the last one, in which case this node is destroyed before the call
// returns.
void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    // The scan follows the stored order, which may not be sorted yet, so with duplicate tags the
    // match can change after a sort. Tags start at -1, so looking up -1 finds the first untagged
    // child.
    for (Node* child : children_) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->parent_ != this) return;
    child->localZOrder_ = localZOrder;
    // A fresh arrival number puts the child behind siblings of the same z, even if its z did not
    // change.
    child->arrival_ = nextArrival_++;
    childrenSorted_ = false;
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        localZOrder_ = z;
    }
}

void Node::sortChildren() {
    if (childrenSorted_) return;
    // Arrival numbers come from the parent's counter, so they settle ties: z/arrival pairs (1,0),
    // (0,1), (0,2) become (0,1), (0,2), (1,0).
    std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
        return a->localZOrder_ != b->localZOrder_ ? a->localZOrder_ < b->localZOrder_ : a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

const std::vector<Node*>& Node::getChildren() const {
    // Sorting changes only the order, so it is done behind the const interface. The caller gets a
    // reference to the live list: adding or removing children while iterating over it invalidates
    // the iterators.
    const_cast<Node*>(this)->sortChildren();
    return children_;
}

void Node::setPosition(const Vec2& p) { position_ = p; }
void Node::setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
void Node::setContentSize(const Size& size) { contentSize_ = size; }

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}

void Node::setRotation(float degrees) { rotation_ = degrees; }

void Node::setOpacity(std::uint8_t opacity) { opacity_ = opacity; }

std::uint8_t Node::getDisplayedOpacity() const {
    unsigned value = opacity_;
    // The flag tested is the ancestor's own, and the first ancestor without it ends the walk. Each
    // step truncates: 200 under a parent of 128 gives 200 * 128 / 255 = 100.
    for (const Node* p = parent_; p && p->cascadeOpacity_; p = p->parent_) {
        value = value * p->opacity_ / 255;
    }
    return static_cast<std::uint8_t>(value);
}

AffineTransform Node::getNodeToParentTransform() const {
    // Scale, then rotate clockwise (y up), then move the anchor onto the position.
    const double radians = static_cast<double>(rotation_) * M_PI / 180.0;
    const float cs = static_cast<float>(std::cos(radians));
    const float sn = static_cast<float>(std::sin(radians));
    AffineTransform t;
    t.a = cs * scaleX_;
    t.b = -sn * scaleX_;
    t.c = sn * scaleY_;
    t.d = cs * scaleY_;
    const float ax = anchor_.x * contentSize_.width;
    const float ay = anchor_.y * contentSize_.height;
    // The offset is chosen so that the anchor lands on the position. With size 100 x 50, anchor
    // (0.5, 0.5), position (200, 100) and no scale or rotation, the lower-left corner goes to
    // (150, 75).
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor's map is applied after what has been gathered so far, so the walk must go from
    // the node up to the root.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().after(t);
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height));
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

void Node::onEnter() {
    // Set before the children are visited: a child added by a callback is then entered at once by
    // insertChild, and the running_ test below keeps any child from entering twice.
    running_ = true;
    transitionFinished_ = false;
    for (auto& child : snapshot(children_)) {
        if (child->parent_ == this && !child->running_) child->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    transitionFinished_ = true;
    for (auto& child : snapshot(children_)) {
        if (child->parent_ == this && child->running_) child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    for (auto& child : snapshot(children_)) {
        if (child->parent_ == this && child->running_) child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    // Cleared first so that a child added during the exit is not entered.
    running_ = false;
    transitionFinished_ = false;
    for (auto& child : snapshot(children_)) {
        if (child->parent_ == this && child->running_) child->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    for (auto& child : snapshot(children_)) child->cleanup();
}

void Node::scheduleUpdate() { Director::getInstance()->getScheduler().scheduleUpdate(this); }

void Node::unscheduleUpdate() { Director::getInstance()->getScheduler().unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    Director::getInstance()->getScheduler().schedule(callback, this, interval, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    Director::getInstance()->getScheduler().schedule(callback, this, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { Director::getInstance()->getScheduler().unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler().isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() { Director::getInstance()->getScheduler().unscheduleAllForTarget(this); }

Action* Node::runAction(Action* action) {
    // A null action is not passed on and comes back as null.
    if (action) Director::getInstance()->getActionManager().addAction(action, this, false);
    return action;
}

void Node::stopAllActions() { Director::getInstance()->getActionManager().removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { Director::getInstance()->getActionManager().removeAction(action); }

void Node::stopActionByTag(int tag) { Director::getInstance()->getActionManager().removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager().getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager().getNumberOfRunningActionsInTarget(this);
}

void Node::pauseActions() { Director::getInstance()->getActionManager().pauseTarget(this); }

void Node::resumeActions() { Director::getInstance()->getActionManager().resumeTarget(this); }

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    // Hides the whole subtree, not just this node.
    if (!visible_) return;
    sortChildren();
    const AffineTransform transform = parentTransform.after(getNodeToParentTransform());
    std::size_t i = 0;
    // Relies on the sort above: the loop stops at the first child with z of 0 or more, and the
    // second loop carries on from the same index after the node has drawn itself.
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) children_[i]->visit(renderer, transform);
    draw(renderer, transform);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, transform);
}

void Node::draw(Renderer&, const AffineTransform&) {}

}  // namespace engine
