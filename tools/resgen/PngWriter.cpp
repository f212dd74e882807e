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
    const std::uint32_t a = argb >> 24;
    if (a == 0) return 0;
    auto channel = [&](int shift) { return (((argb >> shift) & 0xffU) * 255 + a / 2) / a; };
    return channel(16) << 24 | channel(8) << 16 | channel(0) << 8 | a;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

[[noreturn]] void fail(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

PngWriter::PngWriter(const unsigned char* pixels, int width, int height, int stride)
    : width_(width), height_(height) {
    std::vector<std::uint32_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            std::memcpy(&argb, row + 4 * x, 4);
            rgba.push_back(straight(argb));
            opaque = opaque && (argb >> 24) == 0xff;
        }
    }
    const std::vector<std::uint32_t> palette = findPalette(rgba);
    kind_ = !palette.empty() ? Kind::Palette : opaque ? Kind::Rgb : Kind::Rgba;
    packRows(rgba, palette);
}

std::vector<std::uint32_t> PngWriter::findPalette(const std::vector<std::uint32_t>& rgba) const {
    std::unordered_map<std::uint32_t, int> seen;
    for (const std::uint32_t c : rgba) {
        if (seen.emplace(c, 0).second && seen.size() > 256) return {};
    }
    std::vector<std::uint32_t> palette;
    for (const auto& entry : seen) palette.push_back(entry.first);
    // Translucent entries first, so that the transparency chunk ends where they do.
    std::sort(palette.begin(), palette.end(), [](std::uint32_t a, std::uint32_t b) {
        return (a & 0xffU) != (b & 0xffU) ? (a & 0xffU) < (b & 0xffU) : a < b;
    });
    return palette;
}

void PngWriter::packRows(const std::vector<std::uint32_t>& rgba, const std::vector<std::uint32_t>& palette) {
    std::unordered_map<std::uint32_t, unsigned char> index;
    for (const std::uint32_t c : palette) {
        index.emplace(c, static_cast<unsigned char>(index.size()));
        colors_.insert(colors_.end(), {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                                       static_cast<unsigned char>(c >> 8)});
        if ((c & 0xffU) != 0xff) alphas_.push_back(static_cast<unsigned char>(c));
    }
    const std::size_t channels = kind_ == Kind::Palette ? 1 : kind_ == Kind::Rgb ? 3 : 4;
    rowBytes_ = static_cast<std::size_t>(width_) * channels;
    rows_.reserve(rowBytes_ * static_cast<std::size_t>(height_));
    for (const std::uint32_t c : rgba) {
        if (kind_ == Kind::Palette) {
            rows_.push_back(index.at(c));
            continue;
        }
        rows_.insert(rows_.end(), {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                                   static_cast<unsigned char>(c >> 8)});
        if (kind_ == Kind::Rgba) rows_.push_back(static_cast<unsigned char>(c));
    }
}

std::vector<unsigned char> PngWriter::encode() const {
    // libpng's adaptive choice is a guess per row; a single filter sometimes beats it, and a
    // palette is usually smallest unfiltered.
    static constexpr int kChoices[] = {PNG_ALL_FILTERS, PNG_FILTER_NONE, PNG_FILTER_SUB,
                                       PNG_FILTER_UP,   PNG_FILTER_AVG,  PNG_FILTER_PAETH};
    std::vector<unsigned char> best;
    for (const int filters : kChoices) {
        std::vector<unsigned char> bytes = encodeWith(filters);
        if (best.empty() || bytes.size() < best.size()) best = std::move(bytes);
    }
    return best;
}

std::vector<unsigned char> PngWriter::encodeWith(int filters) const {
    // Everything with a destructor is made before setjmp: libpng's errors jump back past it.
    std::string error = "out of memory";
    std::vector<unsigned char> out;
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < height_; ++y) {
        rowPointers.push_back(const_cast<png_bytep>(rows_.data()) + rowBytes_ * static_cast<std::size_t>(y));
    }
    const int colorType = kind_ == Kind::Palette ? PNG_COLOR_TYPE_PALETTE
                          : kind_ == Kind::Rgb   ? PNG_COLOR_TYPE_RGB
                                                 : PNG_COLOR_TYPE_RGB_ALPHA;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, fail, ignoreWarning);
    if (!png) throw std::runtime_error("libpng: " + error);
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng: " + error);
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width_), static_cast<png_uint_32>(height_), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (kind_ == Kind::Palette) {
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
    file.close();
    if (!file) throw std::runtime_error(path.string() + ": cannot write the picture");
}

}  // namespace resgen
