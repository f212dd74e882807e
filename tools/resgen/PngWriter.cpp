/*
 * Turns cairo's pixels into PNG bytes by trying several encodings and keeping the shortest. The
 * constructor does the shared work once: it converts the pixels to straight alpha, notes whether
 * they are all opaque and looks for a palette. encode() then lays the pixels out as rows for each
 * usable colour layout and compresses those rows under each filter setting, and write() puts the
 * winner on disk. Nothing changes the object after construction, so both can be called repeatedly.
 */
#include "PngWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <png.h>

namespace resgen {
namespace {

static_assert(sizeof(png_color) == 3, "the palette is packed as RGB triples");

// cairo's own un-premultiplication, so that the pictures read back exactly as before.
std::uint32_t straight(std::uint32_t argb) {
    // Adding a / 2 rounds to nearest: alpha 128 with a stored channel of 64 gives (64 * 255 + 64)
    // / 128 = 128. Alpha 0 returns early to avoid dividing by zero, which also folds fully
    // transparent pixels into one colour.
    const std::uint32_t a = argb >> 24;
    if (a == 0) return 0;
    auto channel = [&](int shift) { return (((argb >> shift) & 0xffU) * 255 + a / 2) / a; };
    return channel(16) << 24 | channel(8) << 16 | channel(0) << 8 | a;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector needs no flushing, but a null callback would make libpng fall back to its stdio one,
// which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// libpng requires its error handler not to return. The text is copied into encodeWith's string
// before the jump, so it is still there to be thrown.
[[noreturn]] void fail(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

PngWriter::PngWriter(const unsigned char* pixels, int width, int height, int stride)
    : width_(width), height_(height) {
    rgba_.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by stride, not by 4 * width, because cairo may pad them.
        const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            std::memcpy(&argb, row + 4 * x, 4);
            rgba_.push_back(straight(argb));
            opaque = opaque && (argb >> 24) == 0xff;
        }
    }
    trueColour_ = opaque ? Kind::Rgb : Kind::Rgba;
    findPalette();
}

void PngWriter::findPalette() {
    std::unordered_map<std::uint32_t, int> seen;
    for (const std::uint32_t c : rgba_) {
        // Giving up at the 257th distinct colour leaves palette_ empty, which encode() takes to
        // mean that no palette is possible.
        if (seen.emplace(c, 0).second && seen.size() > 256) return;
    }
    for (const auto& entry : seen) palette_.push_back(entry.first);
    // Translucent entries first, so that the transparency chunk ends where they do.
    std::sort(palette_.begin(), palette_.end(), [](std::uint32_t a, std::uint32_t b) {
        // Equal alphas fall back to the whole value, so the order never depends on how the hash
        // map iterates.
        return (a & 0xffU) != (b & 0xffU) ? (a & 0xffU) < (b & 0xffU) : a < b;
    });
    for (const std::uint32_t c : palette_) {
        colors_.insert(colors_.end(), {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                                       static_cast<unsigned char>(c >> 8)});
        // The sort makes alphas_[i] belong to palette_[i]. Alphas 0, 128 and 255 store just two
        // bytes, since PNG treats entries beyond the chunk as opaque.
        if ((c & 0xffU) != 0xff) alphas_.push_back(static_cast<unsigned char>(c));
    }
}

std::vector<unsigned char> PngWriter::rowsOf(Kind kind) const {
    std::unordered_map<std::uint32_t, unsigned char> index;
    // The size is read before the insertion, so indices run from 0 in palette_ order, and at most
    // 255 fits the byte.
    for (const std::uint32_t c : palette_) index.emplace(c, static_cast<unsigned char>(index.size()));
    std::vector<unsigned char> rows;
    rows.reserve(rowBytes(kind) * static_cast<std::size_t>(height_));
    for (const std::uint32_t c : rgba_) {
        if (kind == Kind::Palette) {
            rows.push_back(index.at(c));
            continue;
        }
        rows.insert(rows.end(), {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                                 static_cast<unsigned char>(c >> 8)});
        if (kind == Kind::Rgba) rows.push_back(static_cast<unsigned char>(c));
    }
    return rows;
}

std::size_t PngWriter::rowBytes(Kind kind) const {
    const std::size_t channels = kind == Kind::Palette ? 1 : kind == Kind::Rgb ? 3 : 4;
    return static_cast<std::size_t>(width_) * channels;
}

std::vector<unsigned char> PngWriter::encode() const {
    // libpng's adaptive choice is a guess per row; a single filter sometimes beats it. A palette
    // is usually smallest unfiltered, but its own 768 bytes can outweigh what it saves.
    static constexpr int kChoices[] = {PNG_ALL_FILTERS, PNG_FILTER_NONE, PNG_FILTER_SUB,
                                       PNG_FILTER_UP,   PNG_FILTER_AVG,  PNG_FILTER_PAETH};
    std::vector<Kind> kinds = {trueColour_};
    if (!palette_.empty()) kinds.push_back(Kind::Palette);
    std::vector<unsigned char> best;
    for (const Kind kind : kinds) {
        const std::vector<unsigned char> rows = rowsOf(kind);
        for (const int filters : kChoices) {
            std::vector<unsigned char> bytes = encodeWith(kind, rows, filters);
            // A tie keeps the earlier attempt, so true colour wins over a palette of equal size.
            if (best.empty() || bytes.size() < best.size()) best = std::move(bytes);
        }
    }
    return best;
}

int PngWriter::colorType(Kind kind) {
    return kind == Kind::Palette ? PNG_COLOR_TYPE_PALETTE : kind == Kind::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
}

std::vector<unsigned char> PngWriter::encodeWith(Kind kind, const std::vector<unsigned char>& rows, int filters) const {
    // Everything with a destructor is made before setjmp: libpng's errors jump back past it.
    std::string error = "out of memory";
    std::vector<unsigned char> out;
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < height_; ++y) {
        rowPointers.push_back(const_cast<png_bytep>(rows.data()) + rowBytes(kind) * static_cast<std::size_t>(y));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, fail, ignoreWarning);
    if (!png) throw std::runtime_error("libpng: " + error);
    png_infop info = png_create_info_struct(png);
    // An error inside libpng resumes here with a nonzero result, and the throw below then unwinds
    // the locals normally. A null info never reaches fail(), so the initial text of error is
    // reported.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng: " + error);
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8, colorType(kind),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (kind == Kind::Palette) {
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(colors_.data()),
                     static_cast<int>(colors_.size() / 3));
        if (!alphas_.empty()) png_set_tRNS(png, info, alphas_.data(), static_cast<int>(alphas_.size()), nullptr);
    }
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void PngWriter::write(const std::filesystem::path& path) const {
    const std::vector<unsigned char> bytes = encode();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing first flushes buffered data, so the check catches a failed open, write or flush
    // alike.
    file.close();
    if (!file) throw std::runtime_error(path.string() + ": cannot write the picture");
}

}  // namespace resgen
