#include "engine/render/TexturePrefetch.h"

#include <algorithm>
#include <atomic>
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

// The same test as a sprite's drawing: its content rectangle against the frame. Particles fly
// outside their node's rectangle, so they count wherever they are.
void collect(Node& node, const AffineTransform& parentToFrame, const Rect& frame, std::vector<Texture2D*>& out) {
    if (!node.isVisible()) return;
    const AffineTransform toFrame = parentToFrame.after(node.getNodeToParentTransform());
    Texture2D* texture = pictureOf(node);
    // A picture released after the renderer reduced it is drawn from its copies.
    if (texture && !texture->isDecoded() && !texture->isReleased()) {
        const Size& size = node.getContentSize();
        if (dynamic_cast<ParticleSystem*>(&node) ||
            toFrame.apply(Rect(0, 0, size.width, size.height)).intersectsRect(frame)) {
            out.push_back(texture);
        }
    }
    for (Node* child : node.getChildren()) collect(*child, toFrame, frame, out);
}

std::size_t pixels(const Texture2D* texture) {
    return static_cast<std::size_t>(texture->getPixelWidth()) * static_cast<std::size_t>(texture->getPixelHeight());
}

}  // namespace

std::vector<Texture2D*> TexturePrefetch::undecodedOnFrame(Node& root, const AffineTransform& designToFrame,
                                                          Size frameSize) {
    std::vector<Texture2D*> found;
    collect(root, designToFrame, Rect(0, 0, frameSize.width, frameSize.height), found);
    // Largest first, so that no thread is left with a big picture at the end.
    std::sort(found.begin(), found.end(), [](const Texture2D* a, const Texture2D* b) {
        return pixels(a) != pixels(b) ? pixels(a) > pixels(b) : a < b;
    });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void TexturePrefetch::decode(const std::vector<Texture2D*>& textures, int threads) {
    if (textures.empty()) return;
    std::atomic<std::size_t> next{0};
    auto work = [&textures, &next] {
        for (std::size_t i = next++; i < textures.size(); i = next++) textures[i]->decode();
    };
#if defined(__EMSCRIPTEN__)
    // The browser build has one thread (and its libc++ no jthread).
    (void)threads;
#else
    const std::size_t helpers = std::min(textures.size(), static_cast<std::size_t>(std::max(threads, 1))) - 1;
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
