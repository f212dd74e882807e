/*
 * Decodes a PNG through libpng into rows of premultiplied pixels for a sink. read opens the file
 * and owns the libpng structs, readRows checks the size, sets up the conversion and pulls the
 * rows, and deliver converts each one and calls the sink. Failures come back two ways: libpng's by
 * a long jump into readRows, failed allocations as an exception caught in read. Everything that
 * must outlive either lies in one Reading, which read owns.
 */
#include "engine/render/PngRowReader.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace engine {

namespace {

struct Reading {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const PngRowReader::RowSink* sink = nullptr;
    std::vector<unsigned char> bytes;  // a row, or the whole picture when interlaced
    // Pointers into bytes, filled only for an interlaced picture; bytes must keep its size while
    // they are in use.
    std::vector<png_bytep> rows;
    std::vector<std::uint32_t> argb;
    std::string error;
};

[[noreturn]] void fail(png_structp png, png_const_charp message) {
    // No local with a destructor: the jump skips this frame. "Read Error" is libpng's word for
    // a file that ends before its rows do.
    const char* text = std::strcmp(message, "Read Error") == 0 ? "the file is cut short" : message;
    static_cast<Reading*>(png_get_error_ptr(png))->error = text;
    png_longjmp(png, 1);
}

// Given in place of libpng's default handler, which would print warnings to stderr.
void ignoreWarning(png_structp, png_const_charp) {}

// cairo's rounding, so that a picture reads the same either way.
std::uint32_t premultiply(std::uint32_t alpha, std::uint32_t colour) {
    // Divides by 255 with rounding, without a division. For alpha 128 and colour 200: t = 25728, t
    // >> 8 = 100, and 25828 >> 8 = 100, where the exact value is 100.39.
    const std::uint32_t t = alpha * colour + 0x80;
    return (t + (t >> 8)) >> 8;
}

void deliver(Reading& r, const unsigned char* rgba) {
    for (png_uint_32 x = 0; x < r.width; ++x) {
        const unsigned char* p = rgba + static_cast<std::size_t>(x) * 4;
        const std::uint32_t a = p[3];
        // A fully transparent pixel stays 0 whatever colour the file gives it, as premultiplied
        // pixels require.
        std::uint32_t pixel = 0;
        if (a == 0xff) {
            pixel = 0xff000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        } else if (a != 0) {
            pixel = a << 24 | premultiply(a, p[0]) << 16 | premultiply(a, p[1]) << 8 | premultiply(a, p[2]);
        }
        r.argb[x] = pixel;
    }
    (*r.sink)(r.argb.data());
}

// The transforms cairo asks of libpng: everything becomes 8-bit RGBA.
void askForRgba(png_structp png, png_infop info, int depth, int colorType) {
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Adds the alpha byte only where there is none; alpha from the file or from tRNS is kept.
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
}

// libpng's errors jump back into this function, so nothing with a destructor lives here across
// a libpng call; what it fills lives in `r`, outside it.
bool readRows(png_structp png, png_infop info, std::FILE* file, Reading* r) {
    // A libpng error in any call below resumes here with a nonzero value. The jump buffer is valid
    // only while this function runs, so all reading happens inside it.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // The caller has sized its own buffers for the declared picture, so a file that has changed
    // since is refused before any row goes out.
    if (width != r->width || height != r->height) {
        r->error = "it is now " + std::to_string(width) + " x " + std::to_string(height) + " pixels, not " +
                   std::to_string(r->width) + " x " + std::to_string(r->height);
        return false;
    }
    askForRgba(png, info, depth, colorType);
    // Must come before png_read_update_info, which fixes the transforms; only after that do the
    // row size and channels below describe the converted rows.
    const int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4 || rowBytes != std::size_t{width} * 4) {
        r->error = "unexpected pixel format";
        return false;
    }
    r->argb.resize(width);
    if (passes == 1) {
        r->bytes.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, r->bytes.data(), nullptr);
            deliver(*r, r->bytes.data());
        }
    } else {
        // The rows of an interlaced picture are complete only after the last pass, so none is
        // delivered until the whole picture is read.
        r->bytes.resize(rowBytes * height);
        r->rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) r->rows[y] = r->bytes.data() + rowBytes * y;
        png_read_image(png, r->rows.data());
        for (png_uint_32 y = 0; y < height; ++y) deliver(*r, r->rows[y]);
    }
    // Reads on to the end of the file. An error here still makes the read fail, though the sink
    // has had every row.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::string PngRowReader::read(const std::string& path, int width, int height, const RowSink& sink) {
    if (width <= 0 || height <= 0) return "empty size";
    Reading reading;
    reading.width = static_cast<png_uint_32>(width);
    reading.height = static_cast<png_uint_32>(height);
    reading.sink = &sink;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "cannot be read";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, fail, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool done = false;
    try {
        // Without an info struct readRows is not entered and the error stays empty, which the last
        // line reports as out of memory. Success, failure and a caught exception all go on to the
        // clean-up below.
        done = info && readRows(png, info, file, &reading);
    } catch (const std::bad_alloc&) {
        reading.error = "out of memory";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (done) return {};
    return reading.error.empty() ? "out of memory" : reading.error;
}

}  // namespace engine
