#pragma once

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Action;
class Renderer;
class Touch;

/// Element of the scene graph. Parents retain their children; children are kept ordered by
/// local z-order, then by order of arrival. Rotation is in degrees, clockwise.
class Node : public Ref {
public:
    static Node* create();
    /// Second construction step; subclasses call the base first. False means the node is unusable.
    virtual bool init() { return true; }
    ~Node() override;

    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    /// `cleanup` stops the child's actions and schedules (recursively) as it leaves.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    [[nodiscard]] Node* getChildByTag(int tag) const;
    [[nodiscard]] Node* getChildByName(const std::string& name) const;
    /// In draw order: by local z-order, then by arrival.
    [[nodiscard]] const std::vector<Node*>& getChildren() const;
    [[nodiscard]] std::size_t getChildrenCount() const { return children_.size(); }
    [[nodiscard]] Node* getParent() const { return parent_; }
    void reorderChild(Node* child, int localZOrder);
    void setLocalZOrder(int z);
    [[nodiscard]] int getLocalZOrder() const { return localZOrder_; }

    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    [[nodiscard]] const Vec2& getPosition() const { return position_; }
    [[nodiscard]] float getPositionX() const { return position_.x; }
    [[nodiscard]] float getPositionY() const { return position_.y; }
    /// Fraction of the content size that sits on the position: (0.5, 0.5) is the centre.
    virtual void setAnchorPoint(const Vec2& anchor);
    [[nodiscard]] const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& size);
    [[nodiscard]] const Size& getContentSize() const { return contentSize_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    /// The x scale; use getScaleX/Y when they differ.
    [[nodiscard]] float getScale() const { return scaleX_; }
    [[nodiscard]] float getScaleX() const { return scaleX_; }
    [[nodiscard]] float getScaleY() const { return scaleY_; }
    /// Degrees, clockwise.
    void setRotation(float degrees);
    [[nodiscard]] float getRotation() const { return rotation_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    [[nodiscard]] bool isVisible() const { return visible_; }

    /// 0–255. Multiplied down to children that cascade opacity.
    virtual void setOpacity(std::uint8_t opacity);
    [[nodiscard]] std::uint8_t getOpacity() const { return opacity_; }
    /// The opacity after the cascade from the parents, 0–255.
    [[nodiscard]] std::uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    [[nodiscard]] bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    [[nodiscard]] const Color3B& getColor() const { return color_; }

    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    [[nodiscard]] const std::string& getName() const { return name_; }
    /// Opaque pointer for the caller's own record; never owned.
    void setUserData(void* data) { userData_ = data; }
    [[nodiscard]] void* getUserData() const { return userData_; }

    /// Maps the node's own space into its parent's.
    [[nodiscard]] AffineTransform getNodeToParentTransform() const;
    [[nodiscard]] AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    /// Maps the node's space into design coordinates, through every ancestor.
    [[nodiscard]] AffineTransform getNodeToWorldTransform() const;
    [[nodiscard]] AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    [[nodiscard]] Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    /// Relative to the anchor point instead of the lower-left corner.
    [[nodiscard]] Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    [[nodiscard]] Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    [[nodiscard]] Vec2 convertTouchToNodeSpace(const Touch* touch) const;
    /// The content rectangle mapped into the parent's space.
    [[nodiscard]] Rect getBoundingBox() const;

    /// Stage callbacks. Entering makes the node (and its children) running.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    /// Between enter and exit; only running nodes tick and take touches.
    [[nodiscard]] bool isRunning() const { return running_; }
    /// Stops actions and schedules of the node and its children.
    virtual void cleanup();

    /// Per-frame `update`.
    void scheduleUpdate();
    void unscheduleUpdate();
    /// Called every frame once scheduleUpdate was called; dt in seconds, usually 1/60.
    virtual void update(float dt);
    /// Calls `callback` every `interval` seconds (0: every frame) with the time since it last
    /// fired. Scheduling a key again only changes its interval.
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void schedule(const std::function<void(float)>& callback, const std::string& key) { schedule(callback, 0, key); }
    /// Fires once after `delay` seconds.
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    [[nodiscard]] bool isScheduled(const std::string& key) const;
    /// Removes every schedule of this node, the per-frame update included.
    void unscheduleAllCallbacks();

    /// Starts an action on this node; returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    [[nodiscard]] Action* getActionByTag(int tag) const;
    [[nodiscard]] std::size_t getNumberOfRunningActions() const;
    /// Holds and releases this node's actions without removing them.
    void pauseActions();
    void resumeActions();

    /// Draws this node and its children: children with negative z first, then the node, then
    /// the rest. `parentTransform` maps the parent's space into design coordinates.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform);
    /// Draws the node itself; `transform` maps its own space into design coordinates.
    virtual void draw(Renderer& renderer, const AffineTransform& transform);

    Node() = default;

protected:
    /// Sorts the children if an addition or a reorder left them unsorted.
    void sortChildren();

    std::vector<Node*> children_;

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(std::size_t index, bool cleanup);

    Node* parent_ = nullptr;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_ = Color3B::WHITE;
    int tag_ = -1;
    std::string name_;
    void* userData_ = nullptr;
    int localZOrder_ = 0;
    unsigned arrival_ = 0;
    unsigned nextArrival_ = 0;
    bool running_ = false;
    bool transitionFinished_ = false;
    bool childrenSorted_ = true;
};

/// Factory helper: new, init, then autorelease; null (and the object destroyed) if init fails.
template <typename T, typename... Args>
T* createNode(Args&&... args) {
    T* node = new (std::nothrow) T();
    if (node && node->init(std::forward<Args>(args)...)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

}  // namespace engine
