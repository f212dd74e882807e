/*
 * Maps each texture and size to the frame it was last drawn in.
 */
#include "engine/render/SteadySizes.h"

namespace engine {

bool SteadySizes::drawnAt(const Texture2D* texture, int width, int height, unsigned frame) {
    unsigned& last = lastDrawn_[{texture, width, height}];
    const bool steady = last + 1 == frame || last == frame;
    last = frame;
    return steady && frame > 0;
}

void SteadySizes::trim(unsigned frame) {
    // At frame 10, an entry last drawn in 8 stays and one from 7 goes.
    std::erase_if(lastDrawn_, [frame](const auto& entry) { return frame - entry.second > 2; });
}

}  // namespace engine
