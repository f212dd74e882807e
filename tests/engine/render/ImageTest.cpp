/*
 * These tests pin down how a PNG becomes pixels and back: decoding from a file or from memory,
 * conversion to premultiplied ARGB, refusal of bad or oversized input, and writing. Pictures are
 * made on the spot in the stage's writable directory, then read back through both entry points, so
 * the file and memory routes are held to the same results. Each test builds its own Stage first,
 * because the paths come from it. A failed load is judged by the state of the returned Image,
 * which carries the reason as text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "engine/render/Image.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Color4B;
using engine::Image;
using testing_support::Stage;

// Copies the stream buffer in one go, in binary mode so that no byte of a PNG is translated. A
// file that cannot be opened gives an empty string rather than an error.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Image, DecodesPngIntoPremultipliedArgbWithRowZeroAtTheTop) {
    Stage stage;
    // Top row half-transparent red, everything below opaque blue.
    const auto path = testing_support::writePng(stage.writableDir(), "rows.png", 3, 2, [](int, int y) {
        return y == 0 ? Color4B{255, 0, 0, 128} : Color4B{0, 0, 255, 255};
    });
    ASSERT_FALSE(path.empty());

    struct Case {
        const char* name;
        Image image;
    };
    // Both routes start from the same bytes on disk, so a difference between them can only come
    // from the loading code.
    Case cases[] = {{"file", Image::fromPngFile(path.string())}, {"bytes", Image::fromPngData(readAll(path))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image.isValid()) << c.image.error();
        EXPECT_EQ(c.image.width(), 3);
        EXPECT_EQ(c.image.height(), 2);
        EXPECT_EQ(cairo_image_surface_get_format(c.image.surface()), CAIRO_FORMAT_ARGB32);
        // Premultiplying scales red by alpha: 255 * 128 / 255 = 128, so the word is 0x80800000 and
        // not 0x80FF0000. Finding it in row 0 also shows that the picture is not flipped.
        EXPECT_EQ(c.image.pixelAt(1, 0), 0x80800000u);
        EXPECT_EQ(c.image.pixelAt(2, 1), 0xFF0000FFu);
        // Column 3 is one past the last of a picture 3 wide, and row -1 lies above the first. Both
        // must read as 0 instead of reaching outside the pixels.
        EXPECT_EQ(c.image.pixelAt(3, 0), 0u);
        EXPECT_EQ(c.image.pixelAt(0, -1), 0u);
    }
}

TEST(Image, OpaquePngGetsFullAlpha) {
    Stage stage;
    // Written as RGB24, which cairo decodes without an alpha channel.
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    // The context holds a reference to the surface; releasing it here leaves the one in rgb, which
    // the write below still needs.
    cairo_destroy(cr);
    const std::string path = (stage.writableDir() / "opaque.png").string();
    ASSERT_EQ(cairo_surface_write_to_png(rgb, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(rgb);

    Image image = Image::fromPngFile(path);
    ASSERT_TRUE(image.isValid());
    // An RGB24 word leaves its top byte undefined, so the image has to be converted and its alpha
    // filled in; otherwise pixelAt could not promise 0xFF on top.
    EXPECT_EQ(cairo_image_surface_get_format(image.surface()), CAIRO_FORMAT_ARGB32);
    EXPECT_EQ(image.pixelAt(3, 3), 0xFF00FF00u);
}

TEST(Image, BadInputGivesAnInvalidImageWithAReason) {
    Stage stage;
    const auto good = testing_support::writeFramedSquare(stage.writableDir(), "good.png");
    const std::string bytes = readAll(good);
    const auto notPng = stage.writableDir() / "text.png";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // table below loads it. The name ends in .png, which leaves the content as the only ground for
    // refusal.
    std::ofstream(notPng) << "this is not a picture";

    struct Case {
        const char* name;
        Image image;
    };
    Case cases[] = {
        {"missing file", Image::fromPngFile((stage.writableDir() / "none.png").string())},
        {"empty name", Image::fromPngFile("")},
        {"text file", Image::fromPngFile(notPng.string())},
        {"truncated bytes", Image::fromPngData(std::string_view(bytes).substr(0, bytes.size() / 2))},
        {"no bytes", Image::fromPngData({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.image.isValid());
        EXPECT_FALSE(c.image.error().empty());
        // An invalid image still answers questions about itself, with size 0 and clear pixels, so
        // a caller that skips the check reads nothing stale.
        EXPECT_EQ(c.image.width(), 0);
        EXPECT_EQ(c.image.pixelAt(0, 0), 0u);
    }
}

TEST(Image, WritesAPngThatReadsBackTheSame) {
    Stage stage;
    Image original = Image::fromPngFile(testing_support::writeFramedSquare(stage.writableDir(), "a.png").string());
    const std::string copy = (stage.writableDir() / "copy.png").string();
    ASSERT_TRUE(original.writePng(copy));
    Image again = Image::fromPngFile(copy);
    ASSERT_TRUE(again.isValid());
    // Steps of 7 run along the diagonal from 0 to 63, ten samples that include both outer corners.
    for (int i = 0; i < 64; i += 7) EXPECT_EQ(again.pixelAt(i, i), original.pixelAt(i, i)) << i;
}

}  // namespace

TEST(Image, PicturesDeclaringAHugeSizeAreRefusedBeforeDecoding) {
    Stage stage;
    const std::string png = readAll(testing_support::writeFramedSquare(stage.writableDir(), "small.png"));
    // A PNG opens with 8 signature bytes and a 4-byte chunk length, so the type of the first chunk
    // sits at offset 12. The declared width and height follow it, and those are what the cases
    // replace.
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    struct Case {
        const char* what;
        std::uint32_t width;
        std::uint32_t height;
        bool refused;
    };
    // Each row aims at one edge of the rule. 8193 x 1 is tiny in total but too long on one side;
    // 4097 x 4096 fits on both sides but makes 16781312 pixels, 4096 too many; 0x7FFFFFFF squared
    // would wrap to 1 in 32 bits. 8192 x 2048 is exactly 16777216 and must pass the size check.
    const Case cases[] = {
        {"3 GB", 32767, 24000, true},
        {"one pixel too wide", 8193, 1, true},
        {"one pixel too tall", 1, 8193, true},
        {"a few pixels more than 16 M", 4097, 4096, true},
        {"beyond 32 bits of pixels", 0x7FFFFFFF, 0x7FFFFFFF, true},
        {"at the limit", 8192, 2048, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string crafted = testing_support::withDeclaredSize(png, c.width, c.height);
        const auto path = stage.writableDir() / "crafted.png";
        // Truncating lets all cases share one file name without leftovers, and the stream is
        // closed before the file is loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << crafted;
        for (const Image& image : {Image::fromPngFile(path.string()), Image::fromPngData(crafted)}) {
            EXPECT_FALSE(image.isValid());
            const std::string expected = "declared size " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                         " is over the limit of 8192 pixels a side and 16777216 in all";
            if (c.refused) {
                EXPECT_EQ(image.error(), expected);
            } else {
                // Not refused for its size: the decoder tried and found the rows missing.
                EXPECT_FALSE(image.error().empty());
                EXPECT_EQ(image.error().find("over the limit"), std::string::npos) << image.error();
            }
        }
    }
    // Patched to its own size, the header is the original byte for byte (so the checksum above is
    // right), and the picture loads.
    EXPECT_EQ(testing_support::withDeclaredSize(png, 64, 64), png);
    EXPECT_TRUE(Image::fromPngData(png).isValid());
}
