/*
 * Checks how Texture2D holds its pixels: in a cairo surface it shares, decoded from a file on
 * demand, decoded at a reduced size, or released and decoded again. The pictures are written into
 * the stage's writable directory, and results are compared with the source values or with a whole
 * decoded picture reduced by PictureHalver. Asking for whole pixels, as pixelAt does, changes the
 * state of a file's texture, so the order of the queries in these tests matters.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Image.h"
#include "engine/render/PictureHalver.h"
#include "engine/render/Texture2D.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::RefPtr;
using engine::Texture2D;
using testing_support::Stage;

TEST(Texture2D, PixelsKeepRowZeroAtTheTop) {
    Stage stage;
    // 5 × 3: the top row opaque white, a half-transparent pixel at (4, 1), the rest clear.
    std::vector<std::uint32_t> pixels(15, 0);
    for (int x = 0; x < 5; ++x) pixels[static_cast<std::size_t>(x)] = 0xFFFFFFFFu;
    // Row 1, column 4, at index 9. The color is premultiplied: 0x40 under alpha 0x80 is a mid gray
    // at half opacity.
    pixels[5 + 4] = 0x80404040u;
    RefPtr<Texture2D> texture = Texture2D::createWithPixels(pixels.data(), 5, 3);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelWidth(), 5);
    EXPECT_EQ(texture->getPixelHeight(), 3);
    EXPECT_EQ(texture->getContentSize(), engine::Size(5, 3));

    struct Case {
        int x, y;
        std::uint8_t alpha;
    };
    // The last four points lie just outside each edge and must read as clear rather than touch
    // memory beyond the picture.
    const Case cases[] = {{0, 0, 255}, {4, 0, 255}, {4, 1, 128}, {3, 1, 0}, {0, 2, 0},
                          {-1, 0, 0},  {5, 0, 0},   {0, 3, 0},   {0, -1, 0}};
    for (const Case& c : cases) EXPECT_EQ(texture->alphaAt(c.x, c.y), c.alpha) << c.x << "," << c.y;
    EXPECT_EQ(texture->pixelAt(4, 1), 0x80404040u);
}

TEST(Texture2D, SharesASurfaceAndSeesDrawingIntoIt) {
    Stage stage;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    RefPtr<Texture2D> texture = Texture2D::createWithSurface(surface);
    cairo_surface_destroy(surface);  // the texture holds its own reference
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->alphaAt(2, 2), 0);

    // Draws through the surface the texture hands out; the left upper quarter becomes opaque, so
    // (2, 2) changes and (6, 6) does not.
    cairo_t* cr = cairo_create(texture->getSurface());
    cairo_rectangle(cr, 0, 0, 4, 4);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo draws without the texture's knowledge, so the texture has to be told that its pixels
    // changed.
    texture->markDirty();
    EXPECT_EQ(texture->alphaAt(2, 2), 255);
    EXPECT_EQ(texture->alphaAt(6, 6), 0);
}

TEST(Texture2D, RefusesWhatIsNotAnArgbImage) {
    Stage stage;
    // An A8 surface holds alpha only. The create call takes no ownership when it refuses, so the
    // test still destroys the surface itself.
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_EQ(Texture2D::createWithSurface(a8), nullptr);
    cairo_surface_destroy(a8);
    EXPECT_EQ(Texture2D::createWithSurface(nullptr), nullptr);
    const std::uint32_t one = 0xFFFFFFFFu;
    EXPECT_EQ(Texture2D::createWithPixels(&one, 0, 1), nullptr);
    EXPECT_EQ(Texture2D::createWithPixels(nullptr, 1, 1), nullptr);
    EXPECT_EQ(Texture2D::createWithImage(engine::Image()), nullptr);
}

// Pixels released from a file's picture come back, the same, on the next use; a picture that
// is made, drawn into or whose surface someone else holds keeps its own.
TEST(Texture2D, ReleasesOnlyPixelsItCanDecodeAgain) {
    Stage stage;
    const auto file = testing_support::writePng(stage.writableDir(), "soft.png", 40, 30, [](int x, int y) {
        return engine::Color4B(static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 90,
                               static_cast<std::uint8_t>(x < 20 ? 255 : 100));
    });
    ASSERT_FALSE(file.empty());
    RefPtr<Texture2D> texture = Texture2D::createWithPngFile(file.string(), 40, 30);
    EXPECT_FALSE(texture->releasePixels()) << "nothing decoded yet";
    // Reading a pixel decodes the file; this one lies in the right half, where alpha is 100, so
    // the picture as a whole is not opaque.
    const std::uint32_t before = texture->pixelAt(31, 17);
    const bool opaque = texture->isOpaque();
    EXPECT_TRUE(texture->releasePixels());
    EXPECT_FALSE(texture->isDecoded());
    EXPECT_TRUE(texture->isReleased());
    // The question about opacity must come before pixelAt, which would decode the picture and hide
    // whether isOpaque had done so.
    EXPECT_EQ(texture->isOpaque(), opaque);
    EXPECT_FALSE(texture->isDecoded()) << "opacity is known without decoding";
    EXPECT_EQ(texture->pixelAt(31, 17), before);
    EXPECT_FALSE(texture->isReleased());

    // While a second reference exists, releasing could not free the pixels. It is given back
    // before markDirty, so the next refusal comes from the drawing mark alone.
    cairo_surface_t* held = cairo_surface_reference(texture->getSurface());
    EXPECT_FALSE(texture->releasePixels());
    cairo_surface_destroy(held);
    texture->markDirty();
    EXPECT_FALSE(texture->releasePixels()) << "drawn into";

    std::vector<std::uint32_t> pixels(16, 0xff336699u);
    // Made from memory, this picture has no file to decode again, so its pixels must stay.
    RefPtr<Texture2D> made = Texture2D::createWithPixels(pixels.data(), 4, 4);
    EXPECT_FALSE(made->releasePixels());
    EXPECT_EQ(made->pixelAt(1, 1), 0xff336699u);
}

std::vector<std::uint32_t> pixelsOf(cairo_surface_t* surface) {
    std::vector<std::uint32_t> pixels;
    // Cairo requires a flush before the image memory is read directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // A surface without image data gives an empty result. Rows are found by the stride, which may
    // be longer than the width, and copied without that padding so that pictures compare word by
    // word.
    for (int y = 0; data && y < cairo_image_surface_get_height(surface); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface));
        pixels.insert(pixels.end(), row, row + cairo_image_surface_get_width(surface));
    }
    return pixels;
}

// The whole picture halved `halvings` times.
std::vector<std::uint32_t> halvedWhole(cairo_surface_t* whole, int halvings) {
    // Takes a reference of its own, so each round can drop its input in the same way without
    // ending the caller's surface.
    cairo_surface_t* surface = cairo_surface_reference(whole);
    for (int i = 0; i < halvings; ++i) {
        cairo_surface_t* half = engine::PictureHalver::halve(surface);
        cairo_surface_destroy(surface);
        surface = half;
    }
    std::vector<std::uint32_t> pixels = pixelsOf(surface);
    cairo_surface_destroy(surface);
    return pixels;
}

// Decoded for small drawings, a picture gives the pixels of its whole reduced, knows whether it
// is opaque, reads again at a finer reduction when one is asked for, and is decoded whole only
// when its whole pixels are. A translucent row that halving drops still makes it translucent.
TEST(Texture2D, APictureDecodedReducedIsNotHeldWhole) {
    Stage stage;
    struct Case {
        const char* name;
        int translucentRow;  // -1: none
    };
    // Halving 61 rows gives 30, made from rows 0 to 59, so row 60 reaches no reduced pixel. Its
    // alpha of 254 must still count as translucent.
    for (const Case& c : {Case{"opaque", -1}, Case{"translucentInTheMiddle", 20}, Case{"translucentOnlyInTheDroppedRow", 60}}) {
        SCOPED_TRACE(c.name);
        const auto file = testing_support::writePng(stage.writableDir(), std::string(c.name) + ".png", 100, 61, [&](int x, int y) {
            return engine::Color4B(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 4), 90,
                                   static_cast<std::uint8_t>(y == c.translucentRow ? 254 : 255));
        });
        ASSERT_FALSE(file.empty());
        RefPtr<Texture2D> eager = Texture2D::createWithImage(engine::Image::fromPngFile(file.string()));
        RefPtr<Texture2D> texture = Texture2D::createWithPngFile(file.string(), 100, 61);
        ASSERT_TRUE(eager && texture);
        // Two halvings take 100 x 61 to 50 x 30 and then to 25 x 15.
        texture->decode(2);
        EXPECT_TRUE(texture->isDecoded());
        EXPECT_FALSE(texture->isDecodedWhole());
        EXPECT_EQ(texture->isOpaque(2), c.translucentRow < 0);
        ASSERT_NE(texture->getReducedSurface(2), nullptr);
        EXPECT_EQ(pixelsOf(texture->getReducedSurface(2)), halvedWhole(eager->getSurface(), 2));
        // A coarser copy than the one held is not made on request, while the finer one asked for
        // next is read from the file again.
        EXPECT_EQ(texture->getReducedSurface(3), nullptr) << "held at two halvings, not three";
        ASSERT_NE(texture->getReducedSurface(1), nullptr) << "read again at one";
        EXPECT_EQ(pixelsOf(texture->getReducedSurface(1)), halvedWhole(eager->getSurface(), 1));
        EXPECT_FALSE(texture->isDecodedWhole());

        // A single pixel at full size forces the whole decode, and the reduction held until then
        // is dropped.
        EXPECT_EQ(texture->pixelAt(50, 30), eager->pixelAt(50, 30));
        EXPECT_TRUE(texture->isDecodedWhole());
        EXPECT_EQ(texture->getReducedSurface(1), nullptr) << "whole, it keeps no reduction";
        EXPECT_TRUE(texture->releasePixels());
        EXPECT_TRUE(texture->isReleased());
        EXPECT_EQ(texture->isOpaque(), c.translucentRow < 0);
        EXPECT_FALSE(texture->isDecoded());
    }
    EXPECT_TRUE(stage.logLines().empty());
}

// A file that is cut short or was replaced by a picture of another size shows transparent at
// the reduced size, with one log line on the game's thread, and again when drawn whole.
TEST(Texture2D, APictureThatDoesNotDecodeReducedShowsTransparentWithOneLogLine) {
    Stage stage;
    const auto square = testing_support::writeFramedSquare(stage.writableDir(), "square.png");
    const auto other = testing_support::writePng(stage.writableDir(), "other.png", 64, 48,
                                                 [](int, int) { return engine::Color4B(1, 2, 3, 255); });
    ASSERT_FALSE(square.empty() || other.empty());
    std::string png;
    {
        std::ifstream in(square, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Half of the file keeps the start of the picture but not its end. The other file is intact
    // but 64 x 48, where the texture is told 64 x 64.
    std::ofstream(stage.writableDir() / "cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
    for (const char* name : {"cut.png", "other.png"}) {
        SCOPED_TRACE(name);
        stage.clearLog();
        RefPtr<Texture2D> texture = Texture2D::createWithPngFile((stage.writableDir() / name).string(), 64, 64);
        texture->decode(1);
        EXPECT_TRUE(stage.logLines().empty()) << "a helper thread may decode";
        // The failure is kept until the surface is asked for here, on the test's own thread, and
        // only then logged.
        cairo_surface_t* reduced = texture->getReducedSurface(1);
        ASSERT_NE(reduced, nullptr);
        // One halving of the declared 64 x 64 gives 32 x 32 words, each of them zero.
        EXPECT_EQ(pixelsOf(reduced), std::vector<std::uint32_t>(32 * 32, 0u));
        EXPECT_FALSE(texture->isOpaque(1));
        ASSERT_EQ(stage.logLines().size(), 1u);
        EXPECT_NE(stage.logLines()[0].find("Texture2D: cannot decode"), std::string::npos) << stage.logLines()[0];
        EXPECT_EQ(texture->pixelAt(32, 32), 0u);
        // The whole decode fails as well, yet the count stays at one, so a broken file does not
        // fill the log.
        EXPECT_EQ(stage.logLines().size(), 1u);
        EXPECT_FALSE(texture->releasePixels());
    }
}

}  // namespace

