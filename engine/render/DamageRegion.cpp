#include "engine/render/DamageRegion.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Drawing two rectangles as one costs their union; apart, each pays its own clip and the
// commands over it. Below this many spare pixels one rectangle is the cheaper.
constexpr long long kMergeSlack = 64 * 64;
// Past this many rectangles the clip itself costs more than drawing their bounds.
constexpr std::size_t kMaxRects = 16;
// Once this share of the frame is damaged, the frame is drawn whole.
constexpr double kWholeShare = 0.6;

}  // namespace

PixelRect PixelRect::unite(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return PixelRect{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    return PixelRect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

DamageRegion::DamageRegion(int width, int height) : width_(width), height_(height) {}

void DamageRegion::add(float left, float top, float right, float bottom) {
    if (!(left < right) || !(top < bottom)) return;
    auto clampTo = [](float v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    const PixelRect r{clampTo(std::floor(left), width_), clampTo(std::floor(top), height_),
                      clampTo(std::ceil(right), width_), clampTo(std::ceil(bottom), height_)};
    if (!r.empty()) rects_.push_back(r);
}

void DamageRegion::addFrame() { rects_.assign(1, frame()); }

void DamageRegion::simplify() {
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < rects_.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects_.size(); ++j) {
                const PixelRect u = rects_[i].unite(rects_[j]);
                if (rects_[i].overlaps(rects_[j]) || u.area() <= rects_[i].area() + rects_[j].area() + kMergeSlack) {
                    rects_[i] = u;
                    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    if (rects_.size() > kMaxRects) {
        PixelRect all;
        for (const auto& r : rects_) all = all.unite(r);
        rects_.assign(1, all);
    }
    if (!rects_.empty() && static_cast<double>(area()) >= kWholeShare * static_cast<double>(frame().area())) addFrame();
}

bool DamageRegion::coversFrame() const { return rects_.size() == 1 && rects_.front() == frame(); }

long long DamageRegion::area() const {
    long long sum = 0;
    for (const auto& r : rects_) sum += r.area();
    return sum;
}

}  // namespace engine
