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
    /// A picture to decode, and the halvings it is decoded with (0: whole).
    struct Wanted {
        Texture2D* texture = nullptr;
        int halvings = 0;
        bool operator==(const Wanted&) const = default;
    };
    /// The textures not decoded yet of the visible sprites, progress bars and particle systems
    /// under `root` whose rectangle falls on a frame of `frameSize` pixels through
    /// `designToFrame`; each texture once. With `reduced`, a texture only sprites show is wanted
    /// reduced as for its largest drawing (Texture2D::halvingsFor); otherwise whole.
    [[nodiscard]] static std::vector<Wanted> undecodedOnFrame(Node& root, const AffineTransform& designToFrame,
                                                              Size frameSize, bool reduced = false);
    /// Decodes `wanted` (each texture at most once in it) on up to `threads` threads, the calling
    /// one among them; returns when all are done. Nothing else may use them meanwhile.
    static void decode(const std::vector<Wanted>& wanted, int threads);
};

}  // namespace engine
