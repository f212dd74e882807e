#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Image.h"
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

    cairo_t* cr = cairo_create(texture->getSurface());
    cairo_rectangle(cr, 0, 0, 4, 4);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    texture->markDirty();
    EXPECT_EQ(texture->alphaAt(2, 2), 255);
    EXPECT_EQ(texture->alphaAt(6, 6), 0);
}

TEST(Texture2D, RefusesWhatIsNotAnArgbImage) {
    Stage stage;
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
    const std::uint32_t before = texture->pixelAt(31, 17);
    const bool opaque = texture->isOpaque();
    EXPECT_TRUE(texture->releasePixels());
    EXPECT_FALSE(texture->isDecoded());
    EXPECT_TRUE(texture->isReleased());
    EXPECT_EQ(texture->isOpaque(), opaque);
    EXPECT_FALSE(texture->isDecoded()) << "opacity is known without decoding";
    EXPECT_EQ(texture->pixelAt(31, 17), before);
    EXPECT_FALSE(texture->isReleased());

    cairo_surface_t* held = cairo_surface_reference(texture->getSurface());
    EXPECT_FALSE(texture->releasePixels());
    cairo_surface_destroy(held);
    texture->markDirty();
    EXPECT_FALSE(texture->releasePixels()) << "drawn into";

    std::vector<std::uint32_t> pixels(16, 0xff336699u);
    RefPtr<Texture2D> made = Texture2D::createWithPixels(pixels.data(), 4, 4);
    EXPECT_FALSE(made->releasePixels());
    EXPECT_EQ(made->pixelAt(1, 1), 0xff336699u);
}

}  // namespace

