/*
 * Collects the damaged parts of a frame and reduces them to a small set of rectangles to draw
 * again. between() walks two lists of drawing steps, skips their common start, pairs the rest by
 * signature in rising order, and hands the bounds of the unpaired steps of both lists to add().
 * add() clips to the frame but merges nothing below its limit, so simplify() has to follow the
 * last call. addFrame() replaces whatever was collected by the whole frame.
 */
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
// Rectangles kept apart while they are added; past this many, simplifying would cost more
// than the drawing it saves, so they become their bounds.
constexpr std::size_t kMaxAdded = 256;

}  // namespace

// An empty operand is ignored, so a default rectangle can start a running union without pulling it
// to (0, 0).
PixelRect PixelRect::unite(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return PixelRect{std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Rectangles that do not meet give x1 <= x0 or y1 <= y0, which empty() recognises.
PixelRect PixelRect::intersect(const PixelRect& o) const {
    return PixelRect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

DamageRegion::DamageRegion(int width, int height) : width_(width), height_(height) {}

void DamageRegion::add(float left, float top, float right, float bottom) {
    // The negated comparisons also turn away NaN edges, for which every comparison is false.
    if (!(left < right) || !(top < bottom)) return;
    auto clampTo = [](float v, int limit) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(limit)));
    };
    // Edges from 10.2 to 12.1 become [10, 13). Clamping comes before the cast, since converting a
    // float beyond the range of int is undefined. Bounds outside the frame collapse to an empty
    // rectangle.
    const PixelRect r{clampTo(std::floor(left), width_), clampTo(std::floor(top), height_),
                      clampTo(std::ceil(right), width_), clampTo(std::ceil(bottom), height_)};
    if (r.empty()) return;
    if (rects_.size() >= kMaxAdded) {
        PixelRect all = r;
        for (const auto& kept : rects_) all = all.unite(kept);
        rects_.assign(1, all);
        return;
    }
    rects_.push_back(r);
}

DamageRegion DamageRegion::between(int width, int height, const std::vector<DamageMark>& before,
                                   const std::vector<DamageMark>& now, const SameStep& same) {
    DamageRegion damage(width, height);
    const auto alike = [&](std::size_t b, std::size_t n) {
        // Equal signatures can be a collision; `same`, when given, settles it.
        return before[b].signature == now[n].signature && (!same || same(b, n));
    };
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < now.size() && alike(prefix, prefix)) ++prefix;
    if (prefix == before.size() && prefix == now.size()) return damage;

    std::vector<std::pair<std::uint64_t, std::size_t>> waiting;
    waiting.reserve(before.size() - prefix);
    for (std::size_t i = prefix; i < before.size(); ++i) waiting.emplace_back(before[i].signature, i);
    // Sorted by signature, then index, so the search below can enter a group of equal steps at
    // `next`.
    std::sort(waiting.begin(), waiting.end());
    std::vector<bool> paired(before.size(), false);
    const auto add = [&damage](const DamageMark& m) {
        if (m.changesAll) {
            damage.addFrame();
            return true;
        }
        damage.add(m.left, m.top, m.right, m.bottom);
        return false;
    };
    std::size_t next = prefix;
    for (std::size_t j = prefix; j < now.size(); ++j) {
        // From A B C to B A C, B pairs with index 1 and `next` becomes 2. A at index 0 is now too
        // early, so the new A is added, C pairs, and the last loop adds the old A.
        auto it = std::lower_bound(waiting.begin(), waiting.end(), std::make_pair(now[j].signature, next));
        while (it != waiting.end() && it->first == now[j].signature && !alike(it->second, j)) ++it;
        if (it != waiting.end() && it->first == now[j].signature) {
            paired[it->second] = true;
            next = it->second + 1;
        } else if (add(now[j])) {
            return damage;
        }
    }
    for (std::size_t i = prefix; i < before.size(); ++i) {
        if (!paired[i] && add(before[i])) return damage;
    }
    damage.simplify();
    return damage;
}

void DamageRegion::addFrame() { rects_.assign(1, frame()); }

void DamageRegion::simplify() {
    bool merged = true;
    while (merged) {
        // Each merge restarts the search, because the grown rectangle may now reach one already
        // passed over.
        merged = false;
        for (std::size_t i = 0; i < rects_.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects_.size(); ++j) {
                const PixelRect u = rects_[i].unite(rects_[j]);
                // Two 100 × 100 squares 20 pixels apart unite to 22000 pixels, within 20000 +
                // 4096, and merge; 50 apart they need 25000 and stay. Overlapping ones merge at
                // any size, so area() counts no pixel twice afterwards.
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
    // Without the emptiness test an undamaged 0 × 0 frame would pass, as 0 >= 0.
    if (!rects_.empty() && static_cast<double>(area()) >= kWholeShare * static_cast<double>(frame().area())) addFrame();
}

bool DamageRegion::coversFrame() const { return rects_.size() == 1 && rects_.front() == frame(); }

long long DamageRegion::area() const {
    long long sum = 0;
    for (const auto& r : rects_) sum += r.area();
    return sum;
}

}  // namespace engine
