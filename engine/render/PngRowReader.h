#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

/// Reads a PNG file a row at a time through libpng, into the pixels cairo's decoder gives:
/// premultiplied ARGB32 in native-endian 32-bit words, alpha 255 where the file has none. Only
/// one row is held, except for an interlaced file, whose passes need the whole picture.
class PngRowReader {
public:
    /// Called with each row of the picture's width, top first.
    using RowSink = std::function<void(const std::uint32_t* row)>;

    /// Reads the file at `path`, which must declare `width` × `height` pixels, handing each row
    /// to `sink`; returns why it cannot (empty when every row was handed over). After an error
    /// some rows may have been handed over.
    static std::string read(const std::string& path, int width, int height, const RowSink& sink);
};

}  // namespace engine
