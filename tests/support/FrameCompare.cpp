/*
 * Judges whether two frames show the same picture when edges may lie a pixel apart. Frames come
 * from a renderer or a PNG; framesMatch checks their sizes, has compareFrames count the pixels
 * that do not fit, and turns the figures into a test result. A pixel is first compared with its
 * counterpart, and only if that fails with the neighbourhood in the other frame. writeDifference
 * paints the same verdict as a picture, while worstChannel compares two cairo surfaces with no
 * tolerance at all.
 */
#include "support/FrameCompare.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/render/CairoRenderer.h"
#include "engine/render/Renderer.h"

namespace testing_support {

namespace {

// The worst of the four bytes, not their sum: 0xff102030 against 0xff142010 differs by 0, 4, 0 and
// 32, which gives 32.
int channelDistance(std::uint32_t p, std::uint32_t q) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xffu) - static_cast<int>((q >> shift) & 0xffu)));
    }
    return worst;
}

// Whether `pixel` lies, channel by channel, within the range the 3 × 3 neighbourhood of (x, y)
// spans in `in`, widened by the tolerance: what an edge one pixel off, or filtered or
// antialiased differently, can give.
bool foundNear(const Frame& in, int x, int y, std::uint32_t pixel) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Starting the range inside out lets the first neighbour set both ends.
        int lo = 255;
        int hi = 0;
        // Clamped to the frame, so a corner pixel has a neighbourhood of four pixels.
        for (int ny = std::max(0, y - 1); ny <= std::min(in.height - 1, y + 1); ++ny) {
            for (int nx = std::max(0, x - 1); nx <= std::min(in.width - 1, x + 1); ++nx) {
                const int c = static_cast<int>((in.at(nx, ny) >> shift) & 0xffu);
                lo = std::min(lo, c);
                hi = std::max(hi, c);
            }
        }
        const int c = static_cast<int>((pixel >> shift) & 0xffu);
        // Neighbours from 40 to 200 accept 24 to 216. Each channel has its own range, so the
        // colour as a whole need not occur nearby.
        if (c < lo - kChannelTolerance || c > hi + kChannelTolerance) return false;
    }
    return true;
}

}  // namespace

// Filled row by row from the top, the order in which Frame::at() indexes.
Frame frameOf(const engine::Renderer& renderer, int width, int height) {
    Frame frame{width, height, {}};
    frame.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) frame.pixels.push_back(renderer.framePixel(x, y));
    }
    return frame;
}

Frame readPngFrame(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    Frame frame;
    // On failure cairo returns an error surface, not null, so the frame stays 0 x 0 and the
    // destroy below is still valid.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        frame.width = cairo_image_surface_get_width(surface);
        frame.height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // RGB24 leaves the top byte undefined; it is set to 0xff so that alpha compares as opaque.
        const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
        for (int y = 0; y < frame.height; ++y) {
            // The stride counts bytes and may exceed four times the width, so the step is made on
            // the byte pointer.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < frame.width; ++x) frame.pixels.push_back(opaque ? row[x] | 0xff000000u : row[x]);
        }
    }
    cairo_surface_destroy(surface);
    return frame;
}

// Both frames are indexed by the reference's size, so they must be equally large and not empty, as
// framesMatch makes sure.
FrameDifference compareFrames(const Frame& reference, const Frame& frame) {
    FrameDifference d;
    double total = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const std::uint32_t r = reference.at(x, y);
            const std::uint32_t f = frame.at(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                total += std::abs(static_cast<int>((r >> shift) & 0xffu) - static_cast<int>((f >> shift) & 0xffu));
            }
            if (channelDistance(r, f) <= kChannelTolerance) continue;
            // Both directions are needed: where a white dot of the reference is missing from a
            // black frame, black is found near the dot, but white is not found in the frame.
            if (foundNear(reference, x, y, f) && foundNear(frame, x, y, r)) continue;
            // Only the first unmatched pixel, in row order, sets the position.
            if (d.unmatched++ == 0) {
                d.x = x;
                d.y = y;
            }
        }
    }
    // Pixels within the tolerance count here too. In a 10 x 10 frame, one channel off by 200 gives
    // 200 / 400 = 0.5, just allowed.
    d.meanDifference = total / (4.0 * reference.width * reference.height);
    return d;
}

bool writeDifference(const Frame& reference, const Frame& frame, const std::filesystem::path& path) {
    if (reference.width != frame.width || reference.height != frame.height || frame.pixels.empty()) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.width, frame.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < frame.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < frame.width; ++x) {
            const std::uint32_t r = reference.at(x, y);
            const std::uint32_t f = frame.at(x, y);
            // The same test as in compareFrames, so the red pixels are the ones it counts.
            const bool unmatched = channelDistance(r, f) > kChannelTolerance &&
                                   !(foundNear(reference, x, y, f) && foundNear(frame, x, y, r));
            // The mask drops the bits that the shift moves in from the next channel, leaving a
            // quarter of each: 0x80 becomes 0x20.
            row[x] = unmatched ? 0xffff0000u : 0xff000000u | ((f >> 2) & 0x3f3f3fu);
        }
    }
    // Cairo has to be told that the pixels were changed directly before it uses the surface again.
    cairo_surface_mark_dirty(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

::testing::AssertionResult framesMatch(const Frame& reference, const Frame& frame) {
    if (reference.width != frame.width || reference.height != frame.height || reference.pixels.empty()) {
        return ::testing::AssertionFailure() << "frames of " << reference.width << " x " << reference.height << " and "
                                             << frame.width << " x " << frame.height;
    }
    const FrameDifference d = compareFrames(reference, frame);
    std::ostringstream text;
    text << d.unmatched << " unmatched pixels (" << kUnmatchedAllowed << " allowed), mean difference "
         << d.meanDifference << " (" << kMeanAllowed << " allowed)";
    // Without an unmatched pixel the position is still (-1, -1), which at() must not be given.
    if (d.unmatched > 0) {
        text << "; first at (" << d.x << ", " << d.y << "): 0x" << std::hex << reference.at(d.x, d.y) << " in the reference, 0x"
             << frame.at(d.x, d.y);
    }
    if (d.unmatched <= kUnmatchedAllowed && d.meanDifference <= kMeanAllowed) return ::testing::AssertionSuccess() << text.str();
    return ::testing::AssertionFailure() << text.str();
}

// Size and stride are taken from `a` and used for both surfaces, hence the need for equal frame
// sizes.
int worstChannel(const engine::CairoRenderer& a, const engine::CairoRenderer& b) {
    cairo_surface_t* sa = a.getFrameSurface();
    cairo_surface_t* sb = b.getFrameSurface();
    const int width = cairo_image_surface_get_width(sa);
    const int height = cairo_image_surface_get_height(sa);
    const int stride = cairo_image_surface_get_stride(sa);
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sa) + static_cast<std::ptrdiff_t>(y) * stride);
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sb) + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if (ra[x] == rb[x]) continue;
            for (int shift = 0; shift < 32; shift += 8) {
                worst = std::max(worst, std::abs(static_cast<int>((ra[x] >> shift) & 255) - static_cast<int>((rb[x] >> shift) & 255)));
            }
        }
    }
    return worst;
}

}  // namespace testing_support
