#include "engine/render/TexturePrefetch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

#include "engine/render/Texture2D.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

Texture2D* pictureOf(Node& node) {
    if (auto* sprite = dynamic_cast<Sprite*>(&node)) return sprite->getTexture();
    if (auto* bar = dynamic_cast<ProgressTimer*>(&node)) return bar->getSprite() ? bar->getSprite()->getTexture() : nullptr;
    if (auto* particles = dynamic_cast<ParticleSystem*>(&node)) return particles->getTexture();
    return nullptr;
}

// The renderer's rule for a sprite drawn through `toFrame`, for its finer use (a resampled copy);
// whole for anything else.
int halvingsOf(Node& node, const AffineTransform& toFrame, const Texture2D& texture) {
    auto* sprite = dynamic_cast<Sprite*>(&node);
    const Size& size = node.getContentSize();
    const Rect& rect = sprite ? sprite->getTextureRect() : Rect();
    if (!sprite || size.width <= 0 || size.height <= 0 || rect.size.width <= 0 || rect.size.height <= 0) return 0;
    const double texelsPerUnit = std::sqrt(static_cast<double>(rect.size.width) / size.width * rect.size.height / size.height);
    const double deviceScale = std::sqrt(std::fabs(static_cast<double>(toFrame.a) * toFrame.d - static_cast<double>(toFrame.b) * toFrame.c));
    return Texture2D::halvingsToResample(deviceScale / texelsPerUnit, texture.getPixelWidth(), texture.getPixelHeight());
}

// The same test as a sprite's drawing: its content rectangle against the frame. Particles fly
// outside their node's rectangle, so they count wherever they are.
void collect(Node& node, const AffineTransform& parentToFrame, const Rect& frame, bool reduced,
             std::vector<TexturePrefetch::Wanted>& out) {
    if (!node.isVisible()) return;
    const AffineTransform toFrame = parentToFrame.after(node.getNodeToParentTransform());
    Texture2D* texture = pictureOf(node);
    // A picture released after the renderer reduced it is drawn from its copies.
    if (texture && !texture->isDecoded() && !texture->isReleased()) {
        const Size& size = node.getContentSize();
        if (dynamic_cast<ParticleSystem*>(&node) ||
            toFrame.apply(Rect(0, 0, size.width, size.height)).intersectsRect(frame)) {
            out.push_back({texture, reduced ? halvingsOf(node, toFrame, *texture) : 0});
        }
    }
    for (Node* child : node.getChildren()) collect(*child, toFrame, frame, reduced, out);
}

std::size_t pixels(const Texture2D* texture) {
    return static_cast<std::size_t>(texture->getPixelWidth()) * static_cast<std::size_t>(texture->getPixelHeight());
}

}  // namespace

std::vector<TexturePrefetch::Wanted> TexturePrefetch::undecodedOnFrame(Node& root, const AffineTransform& designToFrame,
                                                                       Size frameSize, bool reduced) {
    std::vector<Wanted> found;
    collect(root, designToFrame, Rect(0, 0, frameSize.width, frameSize.height), reduced, found);
    // Largest first, so that no thread is left with a big picture at the end; a texture shown
    // several times is decoded for its largest drawing.
    std::sort(found.begin(), found.end(), [](const Wanted& a, const Wanted& b) {
        if (pixels(a.texture) != pixels(b.texture)) return pixels(a.texture) > pixels(b.texture);
        return a.texture != b.texture ? a.texture < b.texture : a.halvings < b.halvings;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Wanted& a, const Wanted& b) { return a.texture == b.texture; }),
                found.end());
    return found;
}

void TexturePrefetch::decode(const std::vector<Wanted>& wanted, int threads) {
    if (wanted.empty()) return;
    std::atomic<std::size_t> next{0};
    auto work = [&wanted, &next] {
        for (std::size_t i = next++; i < wanted.size(); i = next++) wanted[i].texture->decode(wanted[i].halvings);
    };
#if defined(__EMSCRIPTEN__)
    // The browser build has one thread (and its libc++ no jthread).
    (void)threads;
#else
    const std::size_t helpers = std::min(wanted.size(), static_cast<std::size_t>(std::max(threads, 1))) - 1;
    std::vector<std::jthread> pool;
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers; the calling thread decodes what is left
        }
    }
#endif
    work();
}

}  // namespace engine
