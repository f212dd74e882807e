#pragma once

#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class Node;
class Texture2D;

/// Decodes the pictures a frame is about to show before it is drawn, several at once, so that a
/// new screen's pictures are not decoded one after another while the frame is recorded.
class TexturePrefetch {
public:
    /// The textures not decoded yet of the visible sprites, progress bars and particle systems
    /// under `root` whose rectangle falls on a frame of `frameSize` pixels through
    /// `designToFrame`; each texture once.
    [[nodiscard]] static std::vector<Texture2D*> undecodedOnFrame(Node& root, const AffineTransform& designToFrame,
                                                                  Size frameSize);
    /// Decodes `textures` (each at most once in it) on up to `threads` threads, the calling one
    /// among them; returns when all are done. Nothing else may use them meanwhile.
    static void decode(const std::vector<Texture2D*>& textures, int threads);
};

}  // namespace engine
