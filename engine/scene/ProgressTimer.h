#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

/// Shows part of a sprite's picture according to a percentage. Its content size is the
/// sprite's; its anchor is the centre. The picture is drawn with the sprite's rectangle, tint
/// and opacity, times the timer's own colour and displayed opacity.
class ProgressTimer : public Node {
public:
    /// Bar: a rectangle that grows from the midpoint along the change rate. Radial: a wedge
    /// swept clockwise around the midpoint, starting at twelve o'clock.
    enum class Type { Bar, Radial };

    /// Null for a null sprite. The timer keeps its own reference to the sprite, which is not a child.
    static ProgressTimer* create(Sprite* sprite);
    using Node::init;
    bool init(Sprite* sprite);

    [[nodiscard]] Sprite* getSprite() const { return sprite_.get(); }
    void setSprite(Sprite* sprite);
    void setType(Type type) { type_ = type; }
    [[nodiscard]] Type getType() const { return type_; }
    /// 0–100, clamped.
    void setPercentage(float percent);
    [[nodiscard]] float getPercentage() const { return percentage_; }
    /// Fraction of the content size (0–1 each way) where the bar grows from or the wedge turns.
    void setMidpoint(const Vec2& midpoint);
    [[nodiscard]] const Vec2& getMidpoint() const { return midpoint_; }
    /// Bar only: how much each axis follows the percentage, 0–1; (1, 0) grows along x only.
    void setBarChangeRate(const Vec2& rate);
    [[nodiscard]] const Vec2& getBarChangeRate() const { return barChangeRate_; }
    /// Bar: grows from the mirrored midpoint. Radial: sweeps anticlockwise.
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    [[nodiscard]] bool isReverseDirection() const { return reverse_; }

    /// The shown part as a polygon in the timer's own space (design units, y up), corners in
    /// drawing order; empty when nothing shows.
    [[nodiscard]] std::vector<Vec2> getVisibleArea() const;

    void draw(Renderer& renderer, const AffineTransform& transform) override;

    ProgressTimer() = default;

private:
    [[nodiscard]] std::vector<Vec2> barArea() const;
    [[nodiscard]] std::vector<Vec2> radialArea() const;

    RefPtr<Sprite> sprite_;
    Type type_ = Type::Radial;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
    bool reverse_ = false;
};

}  // namespace engine
