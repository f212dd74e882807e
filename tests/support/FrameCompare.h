#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace engine {
class CairoRenderer;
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
/// The largest difference of one channel, in levels of 255, between the last frames of two
/// CPU renderers of the same frame size.
int worstChannel(const engine::CairoRenderer& a, const engine::CairoRenderer& b);
/// A PNG such as the player's screenshots; empty when it cannot be read.
Frame readPngFrame(const std::filesystem::path& path);

/// How far a frame is from the reference.
struct FrameDifference {
    /// Pixels of either frame whose channels lie outside the range, widened by
    /// kChannelTolerance, that the other frame's 3 × 3 neighbourhood of the pixel spans.
    long unmatched = 0;
    /// Over all pixels and channels, in levels of 255.
    double meanDifference = 0;
    /// The first unmatched pixel, for the message.
    int x = -1;
    int y = -1;
};

/// The tolerance between the back-ends. Edges may fall a pixel apart or blend differently
/// (cairo antialiases a clip's edge, the stencil cuts it) and filtering rounds differently,
/// but each pixel must lie within what the other frame has within one pixel of it.
constexpr int kChannelTolerance = 16;
/// Unmatched pixels allowed: far fewer than the smallest picture drawn (a digit) covers.
constexpr long kUnmatchedAllowed = 16;
/// Mean difference allowed.
constexpr double kMeanAllowed = 0.5;

[[nodiscard]] FrameDifference compareFrames(const Frame& reference, const Frame& frame);
/// Writes `frame` dimmed, with its unmatched pixels in red, as a PNG; false when it cannot.
bool writeDifference(const Frame& reference, const Frame& frame, const std::filesystem::path& path);
/// Sizes equal and the difference within the tolerance above.
[[nodiscard]] ::testing::AssertionResult framesMatch(const Frame& reference, const Frame& frame);

}  // namespace testing_support
