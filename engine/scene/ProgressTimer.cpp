/*
 * Shows part of a sprite's picture by clipping, leaving the sprite itself as it is. getVisibleArea
 * turns percentage, midpoint and direction into a polygon, through barArea or radialArea, and draw
 * pushes that polygon as a clip around one full-size quad. The setters clamp what they store, so
 * the geometry can rely on a percentage of 0 to 100 and a midpoint inside the rectangle.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// The part [lo, hi] of [0, 1] of length `fraction` centred on `midpoint`, pushed back inside.
std::pair<float, float> span(float midpoint, float fraction) {
    float lo = midpoint - fraction / 2;
    float hi = midpoint + fraction / 2;
    // Shifting instead of cutting keeps the length: midpoint 0.25 with fraction 0.8 gives -0.15 to
    // 0.65, which becomes 0 to 0.8.
    if (lo < 0) {
        hi -= lo;
        lo = 0;
    }
    if (hi > 1) {
        lo = std::max(0.0f, lo - (hi - 1));
        hi = 1;
    }
    return {lo, hi};
}

// Where the ray from `c` along `d` leaves the rectangle [0, w] × [0, h].
Vec2 exitPoint(Vec2 c, Vec2 d, float w, float h) {
    // An axis the ray does not move along meets no edge, so its distance is infinite and the other
    // axis decides.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float tx = d.x > 0 ? (w - c.x) / d.x : d.x < 0 ? -c.x / d.x : kInf;
    const float ty = d.y > 0 ? (h - c.y) / d.y : d.y < 0 ? -c.y / d.y : kInf;
    return c + d * std::max(0.0f, std::min(tx, ty));
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) { return createNode<ProgressTimer>(sprite); }

bool ProgressTimer::init(Sprite* sprite) {
    if (!sprite || !Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    sprite_ = sprite;
    // The size is copied here; if the sprite's size changes later, setSprite must be called again
    // for the timer to follow.
    setContentSize(sprite ? sprite->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percent) {
    // NaN is caught first because std::clamp would return it unchanged.
    percentage_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    midpoint_ = Vec2(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    barChangeRate_ = Vec2(std::clamp(rate.x, 0.0f, 1.0f), std::clamp(rate.y, 0.0f, 1.0f));
}

std::vector<Vec2> ProgressTimer::getVisibleArea() const {
    const Size& size = getContentSize();
    if (!sprite_ || size.width <= 0 || size.height <= 0) return {};
    return type_ == Type::Bar ? barArea() : radialArea();
}

void ProgressTimer::draw(Renderer& renderer, const AffineTransform& transform) {
    const std::vector<Vec2> area = getVisibleArea();
    // An empty area also covers a missing sprite, so the sprite is not dereferenced when there is
    // none.
    if (area.empty() || !sprite_->getTexture()) return;
    const auto times = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a * b / 255); };
    const Color3B& own = getColor();
    const Color3B& tint = sprite_->getColor();
    TextureQuad quad;
    quad.texture = sprite_->getTexture();
    quad.rect = sprite_->getTextureRect();
    quad.transform = transform;
    quad.size = getContentSize();
    quad.color = Color3B{times(own.r, tint.r), times(own.g, tint.g), times(own.b, tint.b)};
    quad.opacity = times(getDisplayedOpacity(), sprite_->getOpacity());
    quad.flippedX = sprite_->isFlippedX();
    quad.flippedY = sprite_->isFlippedY();
    quad.programState = sprite_->getProgramState();
    renderer.pushClipPolygon(transform, area);
    renderer.drawTexture(quad);
    renderer.popClip();
}

std::vector<Vec2> ProgressTimer::barArea() const {
    const Size& size = getContentSize();
    const float p = percentage_ / 100;
    // A rate of 0 keeps the axis at full length and a rate of 1 follows the percentage. At 30
    // percent with rate (1, 0) and midpoint (0, 0.5), fx is 0.3 and fy is 1, so a bar 100 wide
    // shows x from 0 to 30.
    const float fx = (1 - barChangeRate_.x) + barChangeRate_.x * p;
    const float fy = (1 - barChangeRate_.y) + barChangeRate_.y * p;
    if (fx <= 0 || fy <= 0) return {};
    const Vec2 m = reverse_ ? Vec2(1 - midpoint_.x, 1 - midpoint_.y) : midpoint_;
    const auto [x0, x1] = span(m.x, fx);
    const auto [y0, y1] = span(m.y, fy);
    const float l = x0 * size.width, r = x1 * size.width, b = y0 * size.height, t = y1 * size.height;
    return {{l, b}, {l, t}, {r, t}, {r, b}};
}

std::vector<Vec2> ProgressTimer::radialArea() const {
    const Size& size = getContentSize();
    const float w = size.width, h = size.height;
    if (percentage_ <= 0) return {};
    if (percentage_ >= 100) return {{0, 0}, {0, h}, {w, h}, {w, 0}};
    const float sweep = kTwoPi * percentage_ / 100;
    const float sx = reverse_ ? -1.0f : 1.0f;
    const Vec2 c(midpoint_.x * w, midpoint_.y * h);
    // Angles run from twelve o'clock in the sweep's direction.
    auto angleOf = [&](Vec2 p) {
        // Passing x before y puts zero at +y and makes angles grow clockwise; sx = -1 mirrors x
        // for the reverse sweep.
        float a = std::atan2(sx * (p.x - c.x), p.y - c.y);
        return a < 0 ? a + kTwoPi : a;
    };
    std::vector<std::pair<float, Vec2>> corners;
    for (Vec2 corner : {Vec2(0, 0), Vec2(0, h), Vec2(w, h), Vec2(w, 0)}) {
        // A corner that coincides with the midpoint has no direction, so it cannot be placed in
        // the sweep.
        if (corner == c) continue;
        const float a = angleOf(corner);
        if (a > 0 && a < sweep) corners.emplace_back(a, corner);
    }
    std::sort(corners.begin(), corners.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // At 25 percent of a 100 by 100 square turned about its centre, the points are (50, 50), (50,
    // 100), the corner (100, 100) and the end ray's exit (100, 50).
    std::vector<Vec2> polygon{c, exitPoint(c, Vec2(0, 1), w, h)};
    for (const auto& corner : corners) polygon.push_back(corner.second);
    polygon.push_back(exitPoint(c, Vec2(sx * std::sin(sweep), std::cos(sweep)), w, h));
    return polygon;
}

}  // namespace engine
