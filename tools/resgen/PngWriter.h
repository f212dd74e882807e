#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace resgen {

/// Writes cairo's premultiplied ARGB32 pixels as the smallest PNG of the same pixels: RGB when
/// every pixel is opaque, or a palette when at most 256 colours occur and it comes out smaller,
/// with the best of libpng's row filters at its strongest compression. A reader that un-premultiplies nothing and premultiplies
/// on load, as cairo's does, gets back the bytes cairo's own writer would have given it.
class PngWriter {
public:
    /// `stride` in bytes; `pixels` holds `height` rows of it.
    PngWriter(const unsigned char* pixels, int width, int height, int stride);

    /// Throws with the path in the message when the file cannot be written.
    void write(const std::filesystem::path& path) const;
    /// The PNG file's bytes.
    [[nodiscard]] std::vector<unsigned char> encode() const;

private:
    enum class Kind { Rgb, Rgba, Palette };

    [[nodiscard]] std::vector<unsigned char> encodeWith(Kind kind, const std::vector<unsigned char>& rows,
                                                        int filters) const;
    [[nodiscard]] std::vector<unsigned char> rowsOf(Kind kind) const;
    [[nodiscard]] std::size_t rowBytes(Kind kind) const;
    [[nodiscard]] static int colorType(Kind kind);
    void findPalette();

    int width_;
    int height_;
    Kind trueColour_ = Kind::Rgba;
    std::vector<std::uint32_t> rgba_;     // straight alpha, 0xRRGGBBAA
    std::vector<std::uint32_t> palette_;  // empty when more than 256 colours occur
    std::vector<unsigned char> colors_;   // the palette, RGB
    std::vector<unsigned char> alphas_;   // the palette's translucent entries' alphas
};

}  // namespace resgen
