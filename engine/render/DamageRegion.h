#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

/// A rectangle of whole device pixels, [x0, x1) × [y0, y1).
struct PixelRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
    [[nodiscard]] long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    [[nodiscard]] PixelRect unite(const PixelRect& o) const;
    [[nodiscard]] PixelRect intersect(const PixelRect& o) const;
    [[nodiscard]] bool overlaps(const PixelRect& o) const { return !intersect(o).empty(); }
    bool operator==(const PixelRect&) const = default;
};

/// A drawing step as the damage search sees it: a signature of everything that decides its
/// pixels, and its bounds in device pixels.
struct DamageMark {
    std::uint64_t signature = 0;
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    /// Drawn otherwise, it changes the whole frame (a stencil, say, that other steps draw through).
    bool changesAll = false;
};

/// The part of a frame that must be drawn again: a few rectangles, merged where keeping them
/// apart would save little, and the whole frame once little would be left undamaged.
class DamageRegion {
public:
    /// Tells whether step `before` of the last frame and step `now` of this one, whose
    /// signatures agree, draw alike.
    using SameStep = std::function<bool(std::size_t before, std::size_t now)>;

    /// A region of a `width` × `height` frame; empty.
    DamageRegion(int width, int height);

    /// Where the steps `now` draw otherwise than `before` did: around the steps either draws
    /// and the other does not. Steps are paired in order, a step only ever with one after the
    /// last pairing, so a pixel outside every unpaired step sees the same steps, in the same
    /// order, and keeps its colour. Simplified; empty when both draw alike.
    static DamageRegion between(int width, int height, const std::vector<DamageMark>& before,
                                const std::vector<DamageMark>& now, const SameStep& same = {});

    /// Adds device-space bounds, rounded out to whole pixels and kept inside the frame.
    void add(float left, float top, float right, float bottom);
    void addFrame();
    /// Merges the rectangles; call once all are added.
    void simplify();

    [[nodiscard]] bool empty() const { return rects_.empty(); }
    [[nodiscard]] bool coversFrame() const;
    [[nodiscard]] const std::vector<PixelRect>& rects() const { return rects_; }
    [[nodiscard]] long long area() const;
    [[nodiscard]] PixelRect frame() const { return PixelRect{0, 0, width_, height_}; }

private:
    int width_;
    int height_;
    std::vector<PixelRect> rects_;
};

}  // namespace engine
