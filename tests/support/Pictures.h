#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace testing_support {

/// Colour of pixel (x, y), straight (not premultiplied) alpha, row 0 at the top.
using PixelFunction = std::function<engine::Color4B(int x, int y)>;

/// Writes a `width` × `height` PNG drawn with cairo to `dir / name` (folders made as needed);
/// returns its path, or an empty path when it could not be written.
std::filesystem::path writePng(const std::filesystem::path& dir, const std::string& name, int width, int height,
                               const PixelFunction& pixel);

/// A 64 × 64 picture: transparent in an 8-pixel frame, opaque red inside.
std::filesystem::path writeFramedSquare(const std::filesystem::path& dir, const std::string& name);

/// The PNG bytes `png` with the header (and its checksum) declaring `width` × `height`: what a
/// decoder would allocate for before it finds the rows missing.
std::string withDeclaredSize(std::string png, std::uint32_t width, std::uint32_t height);

/// Copies a system font into `dir / name`; returns the copy's path, or an empty path.
std::filesystem::path copyFont(const std::filesystem::path& systemFont, const std::filesystem::path& dir,
                               const std::string& name);

/// Makes `dir` the resource root with no other search paths, so bare file names resolve there.
void useResourceDir(const std::filesystem::path& dir);

}  // namespace testing_support
