/*
 * Shows a window onto a larger container node by moving that container; the scroll offset is
 * simply the container's position, which at rest lies between a minimum of zero or less and 0 on
 * each axis. Children added to the view go into the container. A touch moves the container
 * directly while a per-frame schedule samples the movement; on release, the samples give a
 * velocity that starts a glide, or the content springs back if it was pulled past an edge. Glides
 * and timed scrolls share one schedule and one motion state, so starting a touch, setting an
 * offset or changing the container stops whatever was running. Drawing clips to the view and
 * shifts the content to whole device pixels without changing the stored offset.
 */
#include "engine/scene/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/Event.h"
#include "engine/event/EventListener.h"
#include "engine/event/EventListenerTouchOneByOne.h"
#include "engine/event/Touch.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

// Separate keys let the end of a drag drop the sampling without touching the motion that follows
// it.
const std::string kDragKey = "ScrollView.drag";
const std::string kMotionKey = "ScrollView.motion";

// How long before the release the finger's movement counts towards the glide, seconds.
constexpr float kVelocityWindow = 0.1f;
// Share of a drag past an edge that moves the container.
constexpr float kEdgeResistance = 0.5f;

// Fast at first, slow at the end: t = 0.5 gives 1 - 0.125 = 0.875 of the way.
float easeOut(float t) {
    const float u = 1 - t;
    return 1 - u * u * u;
}

// `lo` must not be above 0, or std::clamp has no defined result; getMinContainerOffset keeps to
// that.
float clampAxis(float v, float lo) { return std::clamp(v, lo, 0.0f); }

}  // namespace

ScrollView* ScrollView::create() { return createNode<ScrollView>(); }

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    return createNode<ScrollView>(viewSize, container);
}

bool ScrollView::init() { return init(Size(), nullptr); }

bool ScrollView::init(const Size& viewSize, Node* container) {
    if (!Node::init()) return false;
    listener_ = EventListenerTouchOneByOne::create();
    // Not swallowing: content in the view (a strip of cells) listens to the same touches.
    listener_->setSwallowTouches(false);
    // The node's destructor unregisters the listener, so `this` is never used after it dies.
    listener_->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener_->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener_->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener_->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    Node::setContentSize(Size(std::max(viewSize.width, 0.0f), std::max(viewSize.height, 0.0f)));
    // A container must exist from here on, because the forwarding and offset methods use it
    // without a check.
    setContainer(container ? container : Node::create());
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    // Measured before the size changes, since topGap reads the current view height. During init
    // there is no container yet, hence the checks.
    const float gap = container_ ? topGap() : 0;
    Node::setContentSize(Size(std::max(size.width, 0.0f), std::max(size.height, 0.0f)));
    if (container_) resizeContainer(container_->getContentSize(), gap);
}

void ScrollView::setContainer(Node* container) {
    if (!container) {
        warn("ScrollView: null container ignored");
        return;
    }
    if (container == container_.get()) return;
    // Holds the node while it is between parents; leaving the old one may drop the last reference
    // to it.
    RefPtr<Node> keep(container);
    if (container->getParent()) container->removeFromParent(false);
    stopMotion();
    // The base class's removeChild and addChild are named explicitly, because this class's own
    // versions act on the container's children.
    if (container_) Node::removeChild(container_.get());
    container_ = container;
    container->setAnchorPoint(Vec2(0, 0));
    container->setPosition(Vec2(0, 0));
    Node::addChild(container);
    // A gap of 0 puts the container's top at the view's top, so new content starts out showing its
    // upper end.
    resizeContainer(container->getContentSize(), 0);
}

const Size& ScrollView::getInnerContainerSize() const { return container_->getContentSize(); }

void ScrollView::setInnerContainerSize(const Size& size) { resizeContainer(size, topGap()); }

// Distance from the container's top up to the view's top, negative when content is scrolled out
// above. With a view 100 high, content 300 high and y = -150, it is 100 - 150 = -50.
float ScrollView::topGap() const {
    return getViewSize().height - (container_->getPositionY() + container_->getContentSize().height);
}

// Keeps what is seen at the top in place while the height changes, as y points up and growth would
// otherwise push the content upwards. With a view of 100 and a gap of -50, growing to 400 gives y
// = 100 - 400 + 50 = -250. The container is never made smaller than the view, and the result is
// clamped into range.
void ScrollView::resizeContainer(const Size& size, float gap) {
    const Size view = getViewSize();
    container_->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    const float y = view.height - container_->getContentSize().height - gap;
    placeContainer(clampOffset(Vec2(container_->getPositionX(), y)));
}

void ScrollView::addChild(Node* child) { container_->addChild(child); }

void ScrollView::addChild(Node* child, int localZOrder) { container_->addChild(child, localZOrder); }

void ScrollView::addChild(Node* child, int localZOrder, int tag) { container_->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    container_->addChild(child, localZOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // A node that isn't directly in the container is left alone, the container itself included.
    if (child && child->getParent() == container_.get()) container_->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren(bool cleanup) { container_->removeAllChildren(cleanup); }

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

// The offset that shows the right and top ends of the content; 0 shows the left and bottom ends. A
// view of 100 over content of 300 gives -200. The cap at 0 leaves an axis without overflow no room
// to scroll.
Vec2 ScrollView::getMinContainerOffset() const {
    const Size view = getViewSize();
    const Size inner = container_->getContentSize();
    return Vec2(std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height));
}

Vec2 ScrollView::clampOffset(Vec2 offset) const {
    const Vec2 lo = getMinContainerOffset();
    return Vec2(clampAxis(offset.x, lo.x), clampAxis(offset.y, lo.y));
}

// Exact comparison works here because clamping returns a value already in range unchanged.
bool ScrollView::inRange(Vec2 offset) const { return clampOffset(offset) == offset; }

void ScrollView::placeContainer(Vec2 offset) { container_->setPosition(offset); }

Vec2 ScrollView::alongDirection(Vec2 v) const {
    switch (direction_) {
        case Direction::Vertical: return Vec2(0, v.y);
        case Direction::Horizontal: return Vec2(v.x, 0);
        case Direction::Both: return v;
    }
    return v;
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    // Clamping would let a NaN through, and it would then stay in the container's position.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        warn("ScrollView: offset (%g, %g) ignored", static_cast<double>(offset.x), static_cast<double>(offset.y));
        return;
    }
    // Needed for the immediate case too: a motion still running would overwrite the new offset on
    // its next step.
    stopMotion();
    if (animated) {
        startTimed(clampOffset(offset), kAnimatedOffsetSeconds, true);
    } else {
        placeContainer(clampOffset(offset));
    }
}

// 0 percent is the top and 100 the bottom. As the top is the minimum offset, the share is
// inverted: with a minimum of -200, 25 percent gives -200 * 0.75 = -150.
void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated) {
    if (!std::isfinite(percent)) {
        warn("ScrollView: scroll to %g percent ignored", static_cast<double>(percent));
        return;
    }
    const float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    const Vec2 target(getContentOffset().x, getMinContainerOffset().y * (1 - p));
    stopMotion();
    startTimed(clampOffset(target), seconds, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated) {
    if (!std::isfinite(percent)) {
        warn("ScrollView: scroll to %g percent ignored", static_cast<double>(percent));
        return;
    }
    const float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    // No inversion on this axis: offset 0 is the left end, which is 0 percent.
    const Vec2 target(getMinContainerOffset().x * p, getContentOffset().y);
    stopMotion();
    startTimed(clampOffset(target), seconds, attenuated);
}

void ScrollView::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    EventDispatcher& dispatcher = Director::getInstance()->getEventDispatcher();
    if (!enabled) {
        // The drag is finished first, because without the listener no end or cancel would arrive
        // to do it.
        endDrag(false);
        dispatcher.removeEventListener(listener_.get());
    } else if (isRunning() && !listener_->isRegistered()) {
        // Off stage nothing is registered here; onEnter does it when the view becomes part of a
        // running scene.
        dispatcher.addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
}

// A hidden ancestor hides the view as well, so the whole parent chain is checked before a touch is
// taken.
bool ScrollView::isShownOnStage() const {
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

void ScrollView::onEnter() {
    Node::onEnter();
    if (touchEnabled_ && !listener_->isRegistered()) {
        Director::getInstance()->getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(), this);
    }
}

void ScrollView::onExit() {
    endDrag(false);
    Director::getInstance()->getEventDispatcher().removeEventListener(listener_.get());
    Node::onExit();
}

void ScrollView::cleanup() {
    // Ending a drag can start a spring-back, so stopMotion has to come after it.
    endDrag(false);
    stopMotion();
    Node::cleanup();
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform) {
    if (!isVisible()) return;
    if (!clipping_) {
        Node::visit(renderer, parentTransform);
        return;
    }
    const Size view = getViewSize();
    const AffineTransform toView = parentTransform.after(getNodeToParentTransform());
    renderer.pushClipRect(toView, Rect(0, 0, view.width, view.height));
    // The clip keeps the view's exact place while the drawing gets the rounded transform, so the
    // visible window doesn't jitter as the content moves.
    Node::visit(renderer, onWholePixels(renderer, parentTransform));
    renderer.popClip();
    // Over the clip, not in it: the bars lie inside the view anyway, and a renderer that keeps
    // the scrolled content apart sees only the content between the clip's push and pop.
    if (scrollBar_) drawScrollBars(renderer, toView);
}

void ScrollView::drawScrollBars(Renderer& renderer, const AffineTransform& toView) const {
    const Size view = getViewSize();
    const Size inner = getInnerContainerSize();
    const Vec2 offset = getContentOffset();
    const Vec2 lowest = getMinContainerOffset();
    const Color4B colour{255, 255, 255, kScrollBarOpacity};
    // Along one axis: the bar's start and length for a view of `shown` over content of `whole`,
    // the offset running from `low` (the content's start shown) to 0 (its end shown). The bar
    // keeps clear of the view's ends, whose clip edges would otherwise cut its own.
    const auto bar = [](float shown, float whole, float at, float low) {
        const float track = shown - 2 * kScrollBarInset;
        // The length is the visible share of the track, but at least twice the bar's width, so
        // that very long content still has a visible bar.
        const float length = std::max(kScrollBarWidth * 2, track * shown / whole);
        // Halfway through, at = -150 and low = -300 give 0.5. Content pulled past an edge would
        // fall outside 0 to 1, so the bar stops at the end of its track.
        const float travel = low < 0 ? std::clamp(at / low, 0.0f, 1.0f) : 0.0f;
        return std::pair<float, float>{kScrollBarInset + travel * (track - length), length};
    };
    const bool vertical = direction_ != Direction::Horizontal;
    const bool horizontal = direction_ != Direction::Vertical;
    if (vertical && inner.height > view.height) {
        const auto [y, length] = bar(view.height, inner.height, offset.y, lowest.y);
        const float x = view.width - kScrollBarInset - kScrollBarWidth;
        renderer.fillRect(toView, Rect(x, y, kScrollBarWidth, length), colour);
    }
    if (horizontal && inner.width > view.width) {
        const auto [x, length] = bar(view.width, inner.width, offset.x, lowest.x);
        renderer.fillRect(toView, Rect(x, kScrollBarInset, length, kScrollBarWidth), colour);
    }
}

// Finds where the container's origin lands on the device and returns the parent transform moved so
// that it lands on a whole pixel. An origin at 10.3 needs -0.3 device pixels; with a device scale
// of 2 that is -0.15 design units. The container's own position stays fractional, so slow motion
// isn't lost to rounding. A rotated, skewed or zero device scale can't be divided back like this
// and gets no shift.
AffineTransform ScrollView::onWholePixels(const Renderer& renderer, const AffineTransform& parentTransform) const {
    const AffineTransform& toDevice = renderer.designToDevice();
    const AffineTransform toContainer = parentTransform.after(getNodeToParentTransform()).after(container_->getNodeToParentTransform());
    const Vec2 origin = toDevice.apply(toContainer.apply(Vec2()));
    const Vec2 rest(std::round(origin.x) - origin.x, std::round(origin.y) - origin.y);
    // The device shift back in design units, through the upright part of the view's transform.
    if (toDevice.b != 0 || toDevice.c != 0 || toDevice.a == 0 || toDevice.d == 0) return parentTransform;
    AffineTransform moved = parentTransform;
    moved.tx += rest.x / toDevice.a;
    moved.ty += rest.y / toDevice.d;
    return moved;
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    // Claimed even while disabled: a listener below, asked later, may enable the scroll view for
    // this very touch. Moves are what the enabled state governs.
    if (isDragging() || !touchEnabled_ || !isShownOnStage()) return false;
    const Size view = getViewSize();
    if (!Rect(0, 0, view.width, view.height).containsPoint(convertToNodeSpace(touch->getLocation()))) return false;
    // Touching the view catches a glide or timed scroll where it is; if that is past an edge,
    // endDrag brings it back.
    stopMotion();
    touchId_ = touch->getId();
    pendingDelta_ = Vec2();
    samples_.clear();
    schedule([this](float dt) { recordDragFrame(dt); }, kDragKey);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    // Other fingers are ignored while one holds the view.
    if (touch->getId() != touchId_ || !enabled_) return;
    const Vec2 delta =
        alongDirection(convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation()));
    const Vec2 offset = getContentOffset();
    const Vec2 lo = getMinContainerOffset();
    Vec2 next = offset + delta;
    if (bounce_) {
        // Past an edge the content follows the finger only partly.
        auto resist = [](float& axis, float from, float d, float min) {
            // Applies when the step ends past an edge and leads further out; the whole step is
            // then halved, so from -4 a move of 10 ends at -4 + 5 = 1. Moving back towards the
            // range follows the finger fully.
            if ((axis > 0 && d > 0) || (axis < min && d < 0)) axis = from + d * kEdgeResistance;
        };
        resist(next.x, offset.x, delta.x, lo.x);
        resist(next.y, offset.y, delta.y, lo.y);
    } else {
        next = clampOffset(next);
    }
    // Records how far the content really moved, after resistance or clamping, so a glide carries
    // on at the content's speed and not the finger's.
    pendingDelta_ += next - offset;
    placeContainer(next);
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (touch->getId() == touchId_) endDrag(true);
}

void ScrollView::onTouchCancelled(Touch* touch, Event*) {
    if (touch->getId() == touchId_) endDrag(false);
}

// Runs each frame of a drag, also when nothing moved; these empty samples lower the velocity when
// the finger rests before release. Counting back from the newest, it keeps samples until they
// cover the window: at 0.03 s per frame, the last four (0.12 s).
void ScrollView::recordDragFrame(float dt) {
    samples_.push_back(DragSample{dt, pendingDelta_});
    pendingDelta_ = Vec2();
    float kept = 0;
    std::size_t first = samples_.size();
    while (first > 0 && kept < kVelocityWindow) kept += samples_[--first].dt;
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(first));
}

// Average velocity in units per second over the kept samples: 30 and 20 units in two frames of
// 0.05 s give 50 / 0.1 = 500. Zero when no time was recorded, which avoids dividing by zero.
Vec2 ScrollView::releaseVelocity() const {
    Vec2 moved = pendingDelta_;
    float seconds = 0;
    for (const DragSample& s : samples_) {
        moved += s.delta;
        seconds += s.dt;
    }
    // Moves since the last frame belong to the frame in progress.
    if (pendingDelta_ != Vec2()) seconds += static_cast<float>(Director::getInstance()->getAnimationInterval());
    return seconds > 0 ? moved * (1 / seconds) : Vec2();
}

void ScrollView::endDrag(bool mayGlide) {
    if (!isDragging()) return;
    // Has to be read before the samples and the pending movement are cleared below.
    const Vec2 velocity = releaseVelocity();
    // Marks the drag as over, so a further call from onExit or cleanup returns at once.
    touchId_ = -1;
    unschedule(kDragKey);
    samples_.clear();
    pendingDelta_ = Vec2();
    if (mayGlide && enabled_ && inertia_ && velocity.length() >= kMinFlingSpeed) {
        startGlide(velocity);
    } else {
        springBackIfNeeded();
    }
}

// Leaves the container where it is, even past an edge; callers place it or start a new motion
// themselves.
void ScrollView::stopMotion() {
    motion_ = Motion::None;
    unschedule(kMotionKey);
}

void ScrollView::startTimed(Vec2 target, float seconds, bool attenuated) {
    // Written this way round so that a NaN duration, like zero or a negative one, jumps straight
    // to the target.
    if (!(seconds > 0)) {
        placeContainer(target);
        return;
    }
    motion_ = Motion::Timed;
    timedFrom_ = getContentOffset();
    timedTo_ = target;
    timedSeconds_ = seconds;
    timedElapsed_ = 0;
    timedAttenuated_ = attenuated;
    // Both kinds of motion schedule the same stepMotion call. Scheduling a live key changes just
    // its interval, so a glide turning into a spring-back works by changing `motion_`, not the
    // callback.
    schedule([this](float dt) { stepMotion(dt); }, kMotionKey);
}

void ScrollView::startGlide(Vec2 velocity) {
    motion_ = Motion::Glide;
    velocity_ = velocity;
    schedule([this](float dt) { stepMotion(dt); }, kMotionKey);
}

// Ends a drag or glide: within range everything stops, otherwise a timed, easing scroll leads to
// the nearest allowed offset.
void ScrollView::springBackIfNeeded() {
    const Vec2 offset = getContentOffset();
    if (inRange(offset)) {
        stopMotion();
        return;
    }
    startTimed(clampOffset(offset), kBounceBackSeconds, true);
}

void ScrollView::stepMotion(float dt) {
    if (motion_ == Motion::Glide) {
        stepGlide(dt);
    } else if (motion_ == Motion::Timed) {
        stepTimed(dt);
    } else {
        unschedule(kMotionKey);
    }
}

void ScrollView::stepGlide(float dt) {
    const Vec2 lo = getMinContainerOffset();
    Vec2 next = getContentOffset() + velocity_ * dt;
    auto slow = [&](float& v, float& pos, float min) {
        const bool outside = pos > 0 || pos < min;
        // Without bounce, an axis that reaches its edge stops there while the other one may glide
        // on.
        if (outside && !bounce_) {
            pos = clampAxis(pos, min);
            v = 0;
            return;
        }
        // Exponential decay makes the loss of speed depend on the time passed, not on the number
        // of frames. Past an edge a separate rate applies.
        v *= std::exp(-(outside ? kOutsideDeceleration : kDeceleration) * dt);
    };
    slow(velocity_.x, next.x, lo.x);
    slow(velocity_.y, next.y, lo.y);
    placeContainer(next);
    // The combined speed of both axes decides, so a glide ends when neither axis moves noticeably.
    if (velocity_.length() < kStopSpeed) springBackIfNeeded();
}

void ScrollView::stepTimed(float dt) {
    timedElapsed_ += dt;
    // Sums of frame deltas carry rounding: a one-second scroll must end on its 60th frame.
    if (timedElapsed_ >= timedSeconds_ - 1e-5f) {
        stopMotion();
        // Sets the target itself rather than an interpolated value, so the scroll ends exactly on
        // it.
        placeContainer(timedTo_);
        return;
    }
    const float t = timedElapsed_ / timedSeconds_;
    const float p = timedAttenuated_ ? easeOut(t) : t;
    placeContainer(timedFrom_ + (timedTo_ - timedFrom_) * p);
}

}  // namespace engine
