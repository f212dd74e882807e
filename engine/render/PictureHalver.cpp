/*
 * Turns rows of a picture into a smaller cairo surface through a chain of levels, one per halving.
 * A level keeps a row until its partner comes, averages the two into a row half as wide and passes
 * that on at once; the step after the last level copies the row into the surface. Rows carry no
 * index, only counters tell them apart, so they must come top first and without gaps.
 */
#include "engine/render/PictureHalver.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Averages each 8-bit channel apart. Adding 2 before the division rounds to nearest: channel
// values 0, 0, 1, 1 give (2 + 2) / 4 = 1. The sum is at most 1020, so a mean never spills into the
// next channel.
std::uint32_t mean(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    std::uint32_t px = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum = ((a >> shift) & 0xffu) + ((b >> shift) & 0xffu) + ((c >> shift) & 0xffu) +
                                  ((d >> shift) & 0xffu);
        px |= ((sum + 2) / 4) << shift;
    }
    return px;
}

}  // namespace

PictureHalver::PictureHalver(int width, int height, int halvings) {
    // Each level stores its input size, and the halved size becomes the next level's input. For 5
    // × 3 halved twice: level 0 takes 5 × 3, level 1 takes 2 × 1, and the surface is 1 × 1.
    for (int i = 0; i < halvings; ++i) {
        Level level;
        level.width = width;
        level.height = height;
        width = halvedSide(width, 1);
        height = halvedSide(height, 1);
        level.out.resize(static_cast<std::size_t>(width));
        levels_.push_back(std::move(level));
    }
    result_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface, not null. With result_ null, rows are still
    // accepted but dropped, and finish gives null.
    if (cairo_surface_status(result_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(result_);
        result_ = nullptr;
    }
    if (result_) cairo_surface_flush(result_);
}

PictureHalver::~PictureHalver() {
    if (result_) cairo_surface_destroy(result_);
}

int PictureHalver::halvedSide(int side, int halvings) {
    for (int i = 0; i < halvings; ++i) side = std::max(1, side / 2);
    return side;
}

void PictureHalver::addRow(const std::uint32_t* row) { feed(0, row); }

void PictureHalver::feed(std::size_t level, const std::uint32_t* row) {
    if (level == levels_.size()) {
        if (!result_ || rowsOut_ >= cairo_image_surface_get_height(result_)) return;
        unsigned char* data = cairo_image_surface_get_data(result_) +
                              static_cast<std::ptrdiff_t>(rowsOut_) * cairo_image_surface_get_stride(result_);
        std::memcpy(data, row, static_cast<std::size_t>(cairo_image_surface_get_width(result_)) * 4);
        ++rowsOut_;
        return;
    }
    Level& l = levels_[level];
    if (l.rowsIn >= l.height) return;
    const int index = l.rowsIn++;
    if (index % 2 == 0) {
        // Copied, since the caller may reuse its buffer for the next row. The last row of an odd
        // height waits here and is never emitted.
        l.pending.assign(row, row + l.width);
        // A picture one row high is its own pair.
        if (l.height == 1) emit(level, l.pending.data(), l.pending.data());
    } else {
        emit(level, l.pending.data(), row);
    }
}

void PictureHalver::emit(std::size_t level, const std::uint32_t* first, const std::uint32_t* second) {
    Level& l = levels_[level];
    const int w = l.width;
    for (std::size_t x = 0; x < l.out.size(); ++x) {
        // The clamp matters only for a width of 1, where both columns are 0. At width 5, x = 1
        // reads columns 2 and 3, and column 4 is dropped.
        const int x0 = std::min(2 * static_cast<int>(x), w - 1);
        const int x1 = std::min(2 * static_cast<int>(x) + 1, w - 1);
        l.out[x] = mean(first[x0], first[x1], second[x0], second[x1]);
    }
    feed(level + 1, l.out.data());
}

cairo_surface_t* PictureHalver::finish() {
    if (!result_ || rowsOut_ < cairo_image_surface_get_height(result_)) return nullptr;
    cairo_surface_mark_dirty(result_);
    cairo_surface_t* done = result_;
    // The destructor must not release what the caller now owns; a second call gives null.
    result_ = nullptr;
    return done;
}

cairo_surface_t* PictureHalver::halve(cairo_surface_t* source) {
    cairo_surface_flush(source);
    const int w = cairo_image_surface_get_width(source);
    const int h = cairo_image_surface_get_height(source);
    const unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    PictureHalver halver(w, h, 1);
    for (int y = 0; data && y < h; ++y) {
        halver.addRow(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride));
    }
    if (cairo_surface_t* half = halver.finish()) return half;
    // Out of memory: transparent, if even that can be made.
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, halvedSide(w, 1), halvedSide(h, 1));
}

}  // namespace engine
