/*
 * Plain value types for plane geometry and colour, passed and copied freely since none owns
 * anything. Rect is built from a Vec2 and a Size, and its tests work on edges derived from those
 * two on each call, so changing either field takes effect at once. AffineTransform maps points and
 * rectangles, and maps combine through `after`. Equality is exact and memberwise, so coordinates
 * that differ by rounding compare unequal.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace engine {

/// 2-D point or vector in design units.
struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr bool operator==(const Vec2&) const = default;
    // hypot avoids the overflow that squaring large differences could cause; (0,0) to (3,4) gives
    // 5.
    [[nodiscard]] float distance(Vec2 o) const { return std::hypot(x - o.x, y - o.y); }
    [[nodiscard]] float length() const { return std::hypot(x, y); }
};

/// Width and height in design units.
struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

/// Axis-aligned rectangle: origin is the lower-left corner (y up).
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr bool operator==(const Rect&) const = default;

    [[nodiscard]] float getMinX() const { return origin.x; }
    [[nodiscard]] float getMaxX() const { return origin.x + size.width; }
    [[nodiscard]] float getMidX() const { return origin.x + size.width / 2; }
    [[nodiscard]] float getMinY() const { return origin.y; }
    [[nodiscard]] float getMaxY() const { return origin.y + size.height; }
    [[nodiscard]] float getMidY() const { return origin.y + size.height / 2; }
    /// Edges included.
    [[nodiscard]] bool containsPoint(Vec2 p) const {
        // A negative width or height puts the maximum below the minimum, so such a rectangle
        // contains no point.
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    [[nodiscard]] bool intersectsRect(const Rect& o) const {
        // Strict comparisons make touching count as intersecting: x ranges 0..10 and 10..20 share
        // the edge 10 and pass.
        return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
                 o.getMaxY() < getMinY());
    }
    /// Smallest rectangle holding both.
    [[nodiscard]] Rect unionWith(const Rect& o) const;
};

/// 8-bit RGB colour.
struct Color3B {
    // Starts as opaque-looking white, whereas Color4B below starts with every channel at 0, alpha
    // included.
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    constexpr bool operator==(const Color3B&) const = default;

    // Only declared here, because the type is still incomplete inside its own body.
    static const Color3B WHITE;
    static const Color3B BLACK;
    static const Color3B RED;
};

/// 8-bit RGBA colour.
struct Color4B {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    constexpr bool operator==(const Color4B&) const = default;
};

/// Affine map of the plane: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    // The defaults are the identity map, which `identity` relies on when it returns an empty
    // initializer.
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

    // With a=0, b=1, c=-1, d=0, tx=10, ty=0 the point (2,3) maps to (-3+10, 2+0) = (7,2).
    [[nodiscard]] Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// This map applied after `first`.
    [[nodiscard]] AffineTransform after(const AffineTransform& first) const;
    // A map with a·d − b·c = 0 flattens the plane and has no mathematical inverse.
    [[nodiscard]] AffineTransform inverse() const;
    /// Bounding box of the mapped rectangle.
    [[nodiscard]] Rect apply(const Rect& r) const;
    bool operator==(const AffineTransform&) const = default;
};

}  // namespace engine
