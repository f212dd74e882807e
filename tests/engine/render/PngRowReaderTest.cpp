/*
 * Encodes small PNG pictures with libpng, reads them back row by row through PngRowReader and
 * compares the pixels with those Image decodes from the same file. sampleAt computes a sample from
 * its position alone, rowOf packs a row of samples into bytes, encodeInto runs libpng into memory,
 * and writeKind puts the result in the stage's writable directory. readRows then gathers the rows
 * and the reader's error text, where an empty text stands for success. The second test spoils one
 * good file in several ways and expects a reason each time.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/PngRowReader.h"
#include "support/Stage.h"

namespace {

using engine::Image;
using engine::PngRowReader;

// A PNG of one of the forms a file may take; samples are what libpng writes, packed.
struct Kind {
    const char* name;
    int colorType;
    int depth;
    bool interlaced = false;
    bool transparentEntry = false;  // a tRNS chunk
};

// Neither side is a multiple of 8, so interlaced files end in partial 8 x 8 blocks, and at 1, 2 or
// 4 bits the last byte of a row is only partly used.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Gray and palette pictures both fall to the default: one sample per pixel, a level or an index.
int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        default: return 1;
    }
}

// Every sample a different mix of x, y and the channel, alpha 0 and 255 among them.
unsigned sampleAt(const Kind& kind, int x, int y, int channel) {
    // The largest sample the depth can hold: 1 at depth 1, 255 at 8, 65535 at 16.
    const unsigned top = (1u << kind.depth) - 1;
    // Indices stay below 16 even at depth 8, because encodeInto writes a palette of only 16
    // entries.
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) return static_cast<unsigned>(x + 3 * y) % 16;
    // Alpha is the last channel of a pixel, and only in the color types that carry the alpha bit.
    const bool alpha = channel == channelsOf(kind.colorType) - 1 && (kind.colorType & PNG_COLOR_MASK_ALPHA);
    // Columns 0, 5, 10 and so on are clear and columns 1, 6, 11 opaque; the rest vary, for example
    // 58 at x = 2, y = 0 in 8 bits.
    if (alpha) return x % 5 == 0 ? 0 : x % 5 == 1 ? top : static_cast<unsigned>(x * 29 + y * 7) % (top + 1);
    return static_cast<unsigned>(x * 37 + y * 91 + channel * 53) % (top + 1);
}

std::vector<unsigned char> rowOf(const Kind& kind, int y) {
    const int channels = channelsOf(kind.colorType);
    // Rounds up to whole bytes: 37 one-bit samples need (37 + 7) / 8 = 5. The bytes must start at
    // zero, since narrow samples are OR-ed in below.
    std::vector<unsigned char> row(static_cast<std::size_t>((kWidth * channels * kind.depth + 7) / 8), 0);
    int bit = 0;
    for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < channels; ++c, bit += kind.depth) {
            const unsigned v = sampleAt(kind, x, y, c);
            if (kind.depth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                row[static_cast<std::size_t>(bit / 8)] = static_cast<unsigned char>(v >> 8);
                row[static_cast<std::size_t>(bit / 8 + 1)] = static_cast<unsigned char>(v);
            } else {
                // The leftmost sample takes the highest bits of a byte. At depth 2 the second
                // pixel has bit = 2, so it shifts by 8 - 2 - 2 = 4 into bits 5 and 4. At depth 8
                // the shift is 0.
                row[static_cast<std::size_t>(bit / 8)] |= static_cast<unsigned char>(v << (8 - kind.depth - bit % 8));
            }
        }
    }
    return row;
}

// The io pointer is the vector that encodeInto hands to png_set_write_fn, so the types there and
// here must agree.
void appendTo(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes go to memory, so there is nothing to flush. With a null here libpng would use its own
// flush, which takes the io pointer for a FILE*.
void flushNothing(png_structp) {}

// Nothing with a destructor is made after setjmp.
bool encodeInto(const Kind& kind, std::vector<std::vector<unsigned char>>& rows, std::vector<png_bytep>& pointers,
                std::vector<unsigned char>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in a later call jumps back here with a nonzero value, so one branch cleans up
    // after both a failed creation and a failed write. png and info are not changed after setjmp,
    // which keeps their values defined after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendTo, flushNothing);
    png_set_IHDR(png, info, kWidth, kHeight, kind.depth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_color palette[16];
    png_byte alphas[8];
    png_color_16 transparent{};
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i) {
            palette[i] = png_color{static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9), static_cast<png_byte>(i * 5)};
        }
        png_set_PLTE(png, info, palette, 16);
        // Only entries 0 to 7 get an alpha, from 0 to 252 in steps of 36; PNG treats palette
        // entries beyond the tRNS list as opaque.
        for (int i = 0; i < 8; ++i) alphas[i] = static_cast<png_byte>(i * 36);
        if (kind.transparentEntry) png_set_tRNS(png, info, alphas, 8, nullptr);
    } else if (kind.transparentEntry) {
        // Keys out the gray level of the pixel at (1, 0), which is 37 at depth 8, so at least that
        // pixel must read as transparent.
        transparent.gray = static_cast<png_uint_16>(sampleAt(kind, 1, 0, 0));
        png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    // Palette and transparency have to be set by now, because this call writes the chunks that
    // precede the image data.
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) pointers[static_cast<std::size_t>(y)] = rows[static_cast<std::size_t>(y)].data();
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Returns an empty path when encoding fails. The vectors live here rather than in encodeInto, so a
// jump out of libpng skips none of their destructors, and the rows outlive the pointers into them.
std::filesystem::path writeKind(const std::filesystem::path& dir, const Kind& kind) {
    std::vector<std::vector<unsigned char>> rows;
    for (int y = 0; y < kHeight; ++y) rows.push_back(rowOf(kind, y));
    std::vector<png_bytep> pointers(kHeight);
    std::vector<unsigned char> bytes;
    if (!encodeInto(kind, rows, pointers, bytes)) return {};
    const auto path = dir / (std::string(kind.name) + ".png");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Appends width words from each row the reader hands over, so pixels delivered before a failure
// are still returned beside the error.
std::vector<std::uint32_t> readRows(const std::filesystem::path& path, int width, int height, std::string& error) {
    std::vector<std::uint32_t> pixels;
    error = PngRowReader::read(path.string(), width, height,
                               [&](const std::uint32_t* row) { pixels.insert(pixels.end(), row, row + width); });
    return pixels;
}

// Every form a PNG file may take reads row by row into the very pixels cairo decodes it to.
TEST(PngRowReader, GivesCairosPixelsForEveryKindOfFile) {
    testing_support::Stage stage;
    const Kind kinds[] = {
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16},
        {"palette", PNG_COLOR_TYPE_PALETTE, 4},
        {"paletteTranslucent", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"gray1", PNG_COLOR_TYPE_GRAY, 1},
        {"gray2", PNG_COLOR_TYPE_GRAY, 2},
        {"gray4", PNG_COLOR_TYPE_GRAY, 4},
        {"gray8KeyedOut", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"grayAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"interlacedRgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"interlacedPalette", PNG_COLOR_TYPE_PALETTE, 4, true, true},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto path = writeKind(stage.writableDir(), kind);
        ASSERT_FALSE(path.empty());
        const Image image = Image::fromPngFile(path.string());
        ASSERT_TRUE(image.isValid()) << image.error();
        std::string error;
        const std::vector<std::uint32_t> rows = readRows(path, kWidth, kHeight, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(kWidth * kHeight));
        // Counting gives one failure for a kind instead of up to 37 * 23 = 851.
        int differing = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) differing += rows[static_cast<std::size_t>(y * kWidth + x)] != image.pixelAt(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
}

// A file cut short, damaged, of another size or no PNG at all gives a reason, never a crash;
// rows handed over before the fault are whole rows. What cairo refuses is refused here too, so
// that no picture shows when drawn small and not when drawn large.
TEST(PngRowReader, RefusesDamagedFilesWithAReason) {
    testing_support::Stage stage;
    const auto good = writeKind(stage.writableDir(), Kind{"good", PNG_COLOR_TYPE_RGB_ALPHA, 8});
    ASSERT_FALSE(good.empty());
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Guards the cuts below, which take the first 33 bytes and drop the last 12.
    ASSERT_GT(bytes.size(), 100u);
    std::string flipped = bytes;
    // An xor with a nonzero value is certain to change the byte, so the checksum of its chunk no
    // longer fits.
    flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x5a);
    struct Case {
        const char* name;
        std::string contents;
        int width = kWidth;
        int height = kHeight;
    };
    // The cuts follow the PNG layout: 8 bytes of signature, then 25 for the IHDR chunk, which
    // makes 33, and 12 for the closing IEND chunk. The last two cases keep the file intact and ask
    // for a size it does not have.
    const Case cases[] = {
        {"empty", ""},
        {"notPng", "GIF89a and then some bytes that are no picture"},
        {"signatureOnly", bytes.substr(0, 8)},
        {"headerOnly", bytes.substr(0, 33)},
        {"cutInTheRows", bytes.substr(0, bytes.size() / 2)},
        {"withoutItsEnd", bytes.substr(0, bytes.size() - 12)},
        {"damagedRows", flipped},
        {"widerThanDeclared", bytes, kWidth - 1, kHeight},
        {"tallerThanDeclared", bytes, kWidth, kHeight + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = stage.writableDir() / (std::string(c.name) + ".png");
        std::ofstream(path, std::ios::binary) << c.contents;
        std::string error;
        const std::vector<std::uint32_t> rows = readRows(path, c.width, c.height, error);
        EXPECT_NE(error, "");
        // A row handed over in part would leave a remainder here.
        EXPECT_EQ(rows.size() % static_cast<std::size_t>(c.width), 0u);
        // Image is given no expected size, so the two cases with a wrong size would load there and
        // are left out.
        if (c.width == kWidth && c.height == kHeight) {
            EXPECT_FALSE(Image::fromPngFile(path.string()).isValid());
        }
    }
    std::string error;
    readRows(stage.writableDir() / "missing.png", kWidth, kHeight, error);
    EXPECT_EQ(error, "cannot be read");
}

}  // namespace
