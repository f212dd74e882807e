/*
 * Makes picture and font files for tests and points the engine's file lookup at them. Pictures are
 * computed pixel by pixel into a cairo surface and saved as PNG; withDeclaredSize instead patches
 * bytes that already exist. Failures to write or copy come back as an empty path rather than an
 * exception.
 */
#include "support/Pictures.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"

namespace testing_support {

namespace {

// Chunk checksums as PNG defines them (CRC-32, reflected, polynomial 0xEDB88320).
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t v) {
    // Highest byte first: 320 (0x00000140) is stored as 00 01 40 after a leading 00.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

}  // namespace

std::filesystem::path writePng(const std::filesystem::path& dir, const std::string& name, int width, int height,
                               const PixelFunction& pixel) {
    const std::filesystem::path path = dir / name;
    std::error_code ec;
    // The error is not looked at here, because a missing folder makes the PNG write below fail.
    std::filesystem::create_directories(path.parent_path(), ec);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows are addressed by cairo's stride, which may be larger than width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const engine::Color4B c = pixel(x, y);
            // Cairo's ARGB32 holds premultiplied channels: 200 at alpha 128 becomes 200 * 128 /
            // 255 = 100.
            auto pre = [&c](std::uint8_t v) { return static_cast<std::uint32_t>(v * c.a / 255); };
            const std::uint32_t argb =
                static_cast<std::uint32_t>(c.a) << 24 | pre(c.r) << 16 | pre(c.g) << 8 | pre(c.b);
            std::memcpy(data + y * stride + x * 4, &argb, sizeof argb);
        }
    }
    // Cairo must be told that the pixels changed behind its back before it uses the surface again.
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? path : std::filesystem::path();
}

std::filesystem::path writeFramedSquare(const std::filesystem::path& dir, const std::string& name) {
    return writePng(dir, name, 64, 64, [](int x, int y) {
        // Columns and rows 8 to 55 are inside, a 48 × 48 square.
        const bool inside = x >= 8 && x < 56 && y >= 8 && y < 56;
        return inside ? engine::Color4B{255, 0, 0, 255} : engine::Color4B{0, 0, 0, 0};
    });
}

std::filesystem::path copyFont(const std::filesystem::path& systemFont, const std::filesystem::path& dir,
                               const std::string& name) {
    const std::filesystem::path path = dir / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::copy_file(systemFont, path, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? std::filesystem::path() : path;
}

void useResourceDir(const std::filesystem::path& dir) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    std::string root = dir.string();
    if (!root.empty() && root.back() != '/') root += '/';
    files.setResourceRoot(root);
    files.setSearchPaths({});
}

std::string withDeclaredSize(std::string png, std::uint32_t width, std::uint32_t height) {
    // The 8-byte signature, the chunk length and the type "IHDR" come first, so width is at 16 and
    // height at 20. `png` must hold at least the 33 bytes up to the end of this chunk.
    putBigEndian32(png, 16, width);
    putBigEndian32(png, 20, height);
    // Computed last, since it covers the new sizes: 4 type bytes and 13 data bytes from offset 12.
    putBigEndian32(png, 29, crc32(std::string_view(png).substr(12, 17)));
    return png;
}

}  // namespace testing_support
