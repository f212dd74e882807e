#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

class Event;
class EventListenerTouchOneByOne;
class Touch;

/// A window onto a larger content. The view size (the node's content size) is the visible
/// rectangle at the node's lower-left corner; the inner container, its child, holds the content
/// and moves under it. The content offset is the container's position: it stays within
/// [getMinContainerOffset(), (0, 0)], at least as large as the view on each axis. With the
/// container's top at the view's top the vertical offset is the minimum, at its bottom 0.
///
/// A touch that begins inside the view while the scroll view is touch-enabled and shown (it and
/// its ancestors visible) is claimed but not swallowed, so nodes below see it too; its moves drag
/// the container along the scroll direction while the scroll view is enabled. Released, the container glides on with
/// the release speed decaying (inertia) and springs back into range when it went past an edge.
/// Children added through this class go into the container; the renderer clips them to the view.
class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal, Both };

    /// Seconds an animated setContentOffset and a spring back take.
    static constexpr float kAnimatedOffsetSeconds = 0.15f;
    static constexpr float kBounceBackSeconds = 0.3f;
    /// Inertia decays as exp(-kDeceleration · t), per second.
    static constexpr float kDeceleration = 3.0f;
    /// Past an edge it decays much faster, per second.
    static constexpr float kOutsideDeceleration = 25.0f;
    /// Below this the glide stops, design units per second.
    static constexpr float kStopSpeed = 10.0f;
    /// Releases slower than this start no glide, design units per second.
    static constexpr float kMinFlingSpeed = 60.0f;

    /// A zero view with an empty container.
    static ScrollView* create();
    /// `container` (null: a new empty node) becomes the inner container.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);

    bool init() override;
    bool init(const Size& viewSize, Node* container);

    /// Design units; the same as the content size.
    void setViewSize(const Size& size) { setContentSize(size); }
    [[nodiscard]] const Size& getViewSize() const { return getContentSize(); }
    /// Sets the view size. The container grows to at least that size, its top keeps its distance
    /// from the view's top, and the offset is brought into range.
    void setContentSize(const Size& size) override;

    [[nodiscard]] Node* getContainer() const { return container_.get(); }
    /// Replaces the inner container (the old one and its content are removed); its anchor becomes
    /// its origin and its top is put at the view's top. Null is logged and ignored.
    void setContainer(Node* container);
    /// The container's size, at least the view's on each axis. The distance from the
    /// container's top to the view's top is kept, then the offset is brought into range.
    void setInnerContainerSize(const Size& size);
    [[nodiscard]] const Size& getInnerContainerSize() const;

    /// Into the container, which is what scrolls. Node's own functions (called through a Node
    /// pointer) still act on the scroll view's direct children, the container among them.
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    /// Out of the container; the container itself stays.
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);

    void setDirection(Direction direction) { direction_ = direction; }
    [[nodiscard]] Direction getDirection() const { return direction_; }

    /// The container's position; kept in range. Animated, it slides there in
    /// kAnimatedOffsetSeconds. Stops any glide or scroll in progress.
    void setContentOffset(Vec2 offset, bool animated = false);
    [[nodiscard]] Vec2 getContentOffset() const;
    /// The lowest offset on each axis (view size minus container size, never positive).
    [[nodiscard]] Vec2 getMinContainerOffset() const;

    /// 0 puts the container's top at the view's top, 100 its bottom at the view's bottom. Over
    /// `seconds` (0: at once); attenuated slows down towards the end, else the speed is even.
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    /// 0 puts the container's left edge at the view's left, 100 its right edge at the view's right.
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated);

    /// Gliding on after a release.
    void setInertiaScrollEnabled(bool on) { inertia_ = on; }
    [[nodiscard]] bool isInertiaScrollEnabled() const { return inertia_; }
    /// Dragging past an edge (with resistance) and springing back; without it the offset stops at the edges.
    void setBounceEnabled(bool on) { bounce_ = on; }
    [[nodiscard]] bool isBounceEnabled() const { return bounce_; }
    /// Scroll bars, drawn over the content along the right (and bottom) edge of the view.
    static constexpr float kScrollBarWidth = 6;
    static constexpr float kScrollBarInset = 4;
    static constexpr std::uint8_t kScrollBarOpacity = 150;

    /// Whether the bars are drawn (where the content is larger than the view).
    void setScrollBarEnabled(bool on) { scrollBar_ = on; }
    [[nodiscard]] bool isScrollBarEnabled() const { return scrollBar_; }
    /// The renderer limits the content to the view rectangle; on by default.
    void setClippingToBounds(bool on) { clipping_ = on; }
    [[nodiscard]] bool isClippingToBounds() const { return clipping_; }

    /// Disabled, touches do not scroll it. It still claims them, so that a listener below that
    /// enables it in its own touch-began gets the same touch scrolling.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const { return enabled_; }
    /// Off, it has no touch listener at all (a held touch is dropped).
    void setTouchEnabled(bool enabled);
    [[nodiscard]] bool isTouchEnabled() const { return touchEnabled_; }

    /// A claimed touch is being held.
    [[nodiscard]] bool isDragging() const { return touchId_ >= 0; }
    /// A glide, spring back or timed scroll is moving the container.
    [[nodiscard]] bool isAutoScrolling() const { return motion_ != Motion::None; }
    /// True when the scroll view and every ancestor are visible.
    [[nodiscard]] bool isShownOnStage() const;

    /// Registers the touch listener when touch is enabled.
    void onEnter() override;
    /// Drops a held touch and unregisters the listener.
    void onExit() override;
    /// Also forgets a glide or timed scroll, whose schedule the clean-up removes.
    void cleanup() override;
    /// Draws the content clipped to the view rectangle when clipping is on, with the container
    /// put on whole device pixels, so that a scroll by whole pixels moves what was drawn.
    void visit(Renderer& renderer, const AffineTransform& parentTransform) override;

    ScrollView() = default;

private:
    enum class Motion { None, Glide, Timed };
    struct DragSample {
        float dt = 0;  // seconds
        Vec2 delta;    // offset change during that frame
    };

    void drawScrollBars(Renderer& renderer, const AffineTransform& toView) const;
    bool onTouchBegan(Touch* touch, Event* event);
    void onTouchMoved(Touch* touch, Event* event);
    void onTouchEnded(Touch* touch, Event* event);
    void onTouchCancelled(Touch* touch, Event* event);
    void endDrag(bool mayGlide);
    void recordDragFrame(float dt);
    [[nodiscard]] Vec2 releaseVelocity() const;
    // `parentTransform` moved by under a device pixel, so that the container's origin falls on one.
    [[nodiscard]] AffineTransform onWholePixels(const Renderer& renderer, const AffineTransform& parentTransform) const;

    [[nodiscard]] Vec2 alongDirection(Vec2 v) const;
    [[nodiscard]] Vec2 clampOffset(Vec2 offset) const;
    [[nodiscard]] bool inRange(Vec2 offset) const;
    void placeContainer(Vec2 offset);
    // How far the container's top lies below the view's top; kept across resizes.
    [[nodiscard]] float topGap() const;
    void resizeContainer(const Size& size, float gap);
    void startTimed(Vec2 target, float seconds, bool attenuated);
    void startGlide(Vec2 velocity);
    void springBackIfNeeded();
    void stopMotion();
    void stepMotion(float dt);
    void stepGlide(float dt);
    void stepTimed(float dt);

    // A child, also held here so that code removing it through Node leaves nothing dangling.
    RefPtr<Node> container_;
    Direction direction_ = Direction::Vertical;
    bool inertia_ = true;
    bool bounce_ = true;
    bool scrollBar_ = true;
    bool clipping_ = true;
    bool enabled_ = true;
    bool touchEnabled_ = true;
    RefPtr<EventListenerTouchOneByOne> listener_;

    int touchId_ = -1;
    Vec2 pendingDelta_;
    std::vector<DragSample> samples_;

    Motion motion_ = Motion::None;
    Vec2 velocity_;  // design units per second
    Vec2 timedFrom_;
    Vec2 timedTo_;
    float timedSeconds_ = 0;
    float timedElapsed_ = 0;
    bool timedAttenuated_ = false;
};

}  // namespace engine
