#pragma once

#include <map>
#include <tuple>

namespace engine {

class Texture2D;

/// The sizes upright whole pictures are drawn at, frame by frame. A picture drawn at the size
/// it had in the frame before goes on whole pixels, from a copy resampled to that size; both
/// renderers keep this one rule, so that they place a picture alike.
class SteadySizes {
public:
    /// Notes `texture` drawn at `width` × `height` in frame `frame`; true when it was drawn so
    /// in the frame before, or already in this one (never in frame 0).
    bool drawnAt(const Texture2D* texture, int width, int height, unsigned frame);
    /// Forgets the sizes not drawn in the two frames before `frame`.
    void trim(unsigned frame);

private:
    std::map<std::tuple<const Texture2D*, int, int>, unsigned> lastDrawn_;
};

}  // namespace engine
