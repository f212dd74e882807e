#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// A decoded picture held as a cairo image surface: ARGB32, premultiplied alpha, native-endian
/// 32-bit pixels, row 0 at the top. Move-only; owns one surface reference.
class Image {
public:
    Image() = default;
    /// Takes over one reference to `surface` (converted to ARGB32 when it is another format).
    explicit Image(cairo_surface_t* surface);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    /// The size a PNG file declares in its header, read without decoding the picture.
    struct PngSize {
        int width = 0;
        int height = 0;
        /// Why the file is refused (not a PNG, an empty or oversized picture); empty when it is not.
        std::string error;
    };
    /// Reads the header of the PNG file at `path` (absolute), under the same limits as fromPngFile.
    static PngSize pngSizeOfFile(const std::string& path);
    /// Decodes the PNG file at `path` (absolute); invalid with an error text when it fails.
    /// Pictures declaring more than 8192 pixels a side or 16 M pixels in all are refused
    /// before anything is allocated.
    static Image fromPngFile(const std::string& path);
    /// Decodes PNG bytes held in memory.
    static Image fromPngData(std::string_view bytes);
    /// A transparent picture of `width` × `height` pixels.
    static Image blank(int width, int height);

    [[nodiscard]] bool isValid() const { return surface_ != nullptr; }
    /// Why the last load failed; empty for a valid image.
    [[nodiscard]] const std::string& error() const { return error_; }
    /// Pixels.
    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    /// Bytes from one row to the next.
    [[nodiscard]] int stride() const;
    /// Premultiplied ARGB of one pixel; 0 outside the picture.
    [[nodiscard]] std::uint32_t pixelAt(int x, int y) const;
    /// Borrowed; null for an invalid image.
    [[nodiscard]] cairo_surface_t* surface() const { return surface_; }
    /// Hands the surface reference to the caller; the image becomes invalid.
    [[nodiscard]] cairo_surface_t* releaseSurface();

    /// Writes the picture as a PNG file; false when it cannot.
    bool writePng(const std::string& path) const;

private:
    static Image failed(std::string why);

    cairo_surface_t* surface_ = nullptr;
    std::string error_;
};

}  // namespace engine
