#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {
class Renderer;
}

namespace testing_support {

/// A frame's pixels: premultiplied ARGB words, rows top first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

/// The renderer's last frame, `width` × `height`.
Frame frameOf(const engine::Renderer& renderer, int width, int height);
/// A PNG such as the player's screenshots; empty when it cannot be read.
Frame readPngFrame(const std::filesystem::path& path);

/// How far a frame is from the reference.
struct FrameDifference {
    /// Pixels of either frame that no pixel of the other's 3 × 3 neighbourhood matches within
    /// kChannelTolerance in every channel.
    long unmatched = 0;
    /// Over all pixels and channels, in levels of 255.
    double meanDifference = 0;
    /// The first unmatched pixel, for the message.
    int x = -1;
    int y = -1;
};

/// The tolerance between the back-ends. Edges may fall a pixel apart (a rotated picture's
/// border is filtered by cairo and cut by the GPU) and filtering rounds differently, but
/// every pixel must be found nearly as it is within one pixel of where the reference has it.
constexpr int kChannelTolerance = 24;
/// Unmatched pixels allowed: far fewer than the smallest picture drawn (a digit) covers.
constexpr long kUnmatchedAllowed = 40;
/// Mean difference allowed.
constexpr double kMeanAllowed = 1.0;

[[nodiscard]] FrameDifference compareFrames(const Frame& reference, const Frame& frame);
/// Sizes equal and the difference within the tolerance above.
[[nodiscard]] ::testing::AssertionResult framesMatch(const Frame& reference, const Frame& frame);

}  // namespace testing_support
