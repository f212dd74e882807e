/*
 * Checks that averaging a picture down by halves gives the same pixels whether rows are fed in one
 * at a time or the whole cairo surface is halved again and again. Plain pixel vectors are the
 * common form: small helpers turn them into surfaces and back, so results compare word for word
 * with no tolerance. One test uses blocks worked out by hand, one compares both routes over
 * awkward sizes, and one stops feeding rows early.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/PictureHalver.h"

namespace {

using engine::PictureHalver;

// Pixels lie row by row with no padding, so pixel (x, y) is at y * width + x.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The fixed start value and wrapping 32-bit arithmetic give the same pixels on every run. A colour
// channel may exceed its alpha here, unlike in proper premultiplied data.
Picture noise(int width, int height) {
    Picture p{width, height, {}};
    std::uint32_t state = 12345;
    for (int i = 0; i < width * height; ++i) {
        state = state * 1664525u + 1013904223u;
        p.pixels.push_back(state);
    }
    return p;
}

Picture pictureOf(cairo_surface_t* surface) {
    Picture p{cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface), {}};
    // Pending drawing must reach the memory before it is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < p.height; ++y) {
        // The stride may be wider than the row, so each row is found by stride and only width
        // pixels are taken.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
        p.pixels.insert(p.pixels.end(), row, row + p.width);
    }
    return p;
}

// The caller owns the returned surface and must destroy it.
cairo_surface_t* surfaceOf(const Picture& p) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < p.height; ++y) {
        std::memcpy(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface),
                    p.pixels.data() + static_cast<std::ptrdiff_t>(y) * p.width, static_cast<std::size_t>(p.width) * 4);
    }
    // Cairo has to be told that its pixels were written behind its back.
    cairo_surface_mark_dirty(surface);
    return surface;
}

Picture streamed(const Picture& p, int halvings) {
    PictureHalver halver(p.width, p.height, halvings);
    for (int y = 0; y < p.height; ++y) halver.addRow(p.pixels.data() + static_cast<std::ptrdiff_t>(y) * p.width);
    cairo_surface_t* out = halver.finish();
    // A null result becomes a 0 × 0 picture, so the caller's size checks fail instead of a crash.
    if (!out) return {};
    Picture result = pictureOf(out);
    cairo_surface_destroy(out);
    return result;
}

// Each pixel the rounded mean of its 2 × 2 block per channel; an odd last row or column is
// dropped, and a side of one pixel pairs with itself.
TEST(PictureHalver, AveragesBlocksAndDropsAnOddEdge) {
    struct Case {
        const char* name;
        Picture in;
        Picture out;
    };
    // In the first case red sums to 2 + 2 + 3 + 255 = 262, and (262 + 2) / 4 gives 66, or 0x42.
    const Case cases[] = {
        {"rounded per channel", {2, 2, {0x01020304u, 0x02020304u, 0x02030405u, 0x02ff0000u}}, {1, 1, {0x02420303u}}},
        {"odd edges dropped", {3, 3, {0x04u, 0x08u, 0xffu, 0x0cu, 0x10u, 0xffu, 0xffu, 0xffu, 0xffu}}, {1, 1, {0x0au}}},
        {"one column", {1, 3, {0x10u, 0x20u, 0xffu}}, {1, 1, {0x18u}}},
        {"one row", {5, 1, {0x10u, 0x20u, 0x30u, 0x50u, 0xffu}}, {2, 1, {0x18u, 0x40u}}},
        {"one pixel", {1, 1, {0x80402010u}}, {1, 1, {0x80402010u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture once = streamed(c.in, 1);
        EXPECT_EQ(once.width, c.out.width);
        EXPECT_EQ(once.height, c.out.height);
        EXPECT_EQ(once.pixels, c.out.pixels);
        EXPECT_EQ(PictureHalver::halvedSide(c.in.width, 1), c.out.width);
    }
}

// Halving row by row, several times over, gives the pixels of halving the whole picture once
// and again, so a picture decoded reduced draws as one reduced after decoding.
TEST(PictureHalver, StreamedHalvingsMatchHalvingTheWholePicture) {
    const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {33, 17}, {64, 64}, {65, 63}, {100, 3}};
    for (const auto& size : sizes) {
        const Picture picture = noise(size[0], size[1]);
        cairo_surface_t* halved = surfaceOf(picture);
        for (int halvings = 0; halvings <= 5; ++halvings) {
            SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << ", " << halvings << " halvings");
            // Taken before the next halving, so round 0 compares the untouched picture.
            const Picture expected = pictureOf(halved);
            const Picture got = streamed(picture, halvings);
            EXPECT_EQ(got.width, expected.width);
            EXPECT_EQ(got.height, expected.height);
            EXPECT_EQ(got.pixels, expected.pixels);
            EXPECT_EQ(PictureHalver::halvedSide(size[0], halvings), expected.width);
            // The old surface is the source, so it is released only afterwards.
            cairo_surface_t* next = PictureHalver::halve(halved);
            cairo_surface_destroy(halved);
            halved = next;
        }
        cairo_surface_destroy(halved);
    }
}

TEST(PictureHalver, GivesNothingWhileRowsAreMissing) {
    const Picture picture = noise(40, 30);
    PictureHalver halver(40, 30, 2);
    // Two halvings take 30 rows to 15, then 7. The seventh needs rows 24 to 27, and feeding stops
    // after row 25.
    for (int y = 0; y < 26; ++y) halver.addRow(picture.pixels.data() + static_cast<std::ptrdiff_t>(y) * 40);
    EXPECT_EQ(halver.finish(), nullptr);
}

}  // namespace
