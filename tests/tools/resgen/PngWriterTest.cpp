/*
 * Encodes generated pictures with resgen::PngWriter and with cairo, decodes both through cairo and
 * compares pixels, pixel format and file size. The two callbacks let cairo read from and write to
 * byte vectors, so no file is touched. picture() derives its colours from the pixel index alone,
 * so each run tests the same pictures.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "PngWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Decoded {
    cairo_format_t format = CAIRO_FORMAT_INVALID;
    Bytes pixels;
};

// The closure holds the bytes and the read position. cairo wants exactly length bytes per call, so
// a request past the end is an error, not a short read.
cairo_status_t readFrom(void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::pair<const Bytes*, std::size_t>*>(closure);
    if (rest->second + length > rest->first->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, rest->first->data() + rest->second, length);
    rest->second += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// As the engine reads a picture: through cairo, premultiplied.
Decoded decode(const Bytes& png) {
    std::pair<const Bytes*, std::size_t> rest{&png, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readFrom, &rest);
    Decoded out;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        out.format = cairo_image_surface_get_format(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The pixels belong to the surface, so they are copied before it is destroyed, row padding
        // included.
        out.pixels.assign(data, data + cairo_image_surface_get_stride(surface) * cairo_image_surface_get_height(surface));
    }
    cairo_surface_destroy(surface);
    return out;
}

// Each pixel has one of `colours` colours (up to 4096 all different), scattered so that no row
// filter makes them cheap: a palette then wins where one is allowed.
cairo_surface_t* picture(int colours, bool translucent) {
    constexpr int kSize = 64;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t n = static_cast<std::uint32_t>(y * kSize + x) + 1;
            n = (n ^ (n >> 16)) * 0x45d9f3bU;
            n = (n ^ (n >> 16)) * 0x45d9f3bU;
            const std::uint32_t k = (n ^ (n >> 16)) % static_cast<std::uint32_t>(colours);
            const std::uint32_t a = translucent ? (k * 29 + 3) & 0xffU : 0xffU;
            // Premultiplied channels must not exceed alpha, and c * a / 255 with c up to 255
            // cannot. When opaque, the low 8 bits of k become red and the next 4 green, so k below
            // 4096 gets a colour of its own: k = 4000 gives red 160 and green 15 * 17 = 255.
            const std::uint32_t r = (k & 0xffU) * a / 255, g = ((k >> 8) * 17 & 0xffU) * a / 255,
                                b = (k * 53 & 0xffU) * a / 255;
            const std::uint32_t argb = a << 24 | r << 16 | g << 8 | b;
            // ARGB32 pixels are native-endian 32-bit words, so copying the whole word suits either
            // byte order.
            std::memcpy(data + y * stride + 4 * x, &argb, 4);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

// The pictures read back as cairo's own writer's do, in the smallest colour type that holds them.
TEST(PngWriter, PicturesReadBackAsCairosOwnAndNoLarger) {
    struct Case {
        const char* name;
        int colours;
        bool translucent;
        int colorType;  // the PNG's: 2 RGB, 3 palette, 6 RGBA
    };
    // A PNG palette holds at most 256 entries, hence the pair of cases at 256 and 257.
    const Case cases[] = {
        {"opaque, few colours", 40, false, 3},   {"translucent, few colours", 40, true, 3},
        {"256 colours", 256, false, 3},          {"257 colours", 257, false, 2},
        {"opaque, many colours", 4000, false, 2}, {"translucent, many colours", 4000, true, 6},
    };
    for (const Case& c : cases) {
        cairo_surface_t* surface = picture(c.colours, c.translucent);
        Bytes cairos;
        ASSERT_EQ(cairo_surface_write_to_png_stream(surface, appendTo, &cairos), CAIRO_STATUS_SUCCESS);
        const Bytes ours = resgen::PngWriter(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                             cairo_image_surface_get_height(surface),
                                             cairo_image_surface_get_stride(surface))
                               .encode();
        cairo_surface_destroy(surface);

        // The colour type is at offset 25, after the 8-byte signature, 8 bytes of chunk length and
        // type, 8 of width and height, and the bit depth.
        ASSERT_GT(ours.size(), 25U) << c.name;
        EXPECT_EQ(ours[25], c.colorType) << c.name;
        const Decoded expected = decode(cairos);
        const Decoded actual = decode(ours);
        // Two failed decodes would compare equal, so cairo's must have succeeded.
        ASSERT_NE(expected.format, CAIRO_FORMAT_INVALID) << c.name;
        EXPECT_EQ(actual.format, expected.format) << c.name;
        EXPECT_TRUE(actual.pixels == expected.pixels) << c.name;
        EXPECT_LE(ours.size(), cairos.size()) << c.name;
    }
}
