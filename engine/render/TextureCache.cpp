/*
 * Keeps textures in one map under resolved file paths or caller-given keys, and sees to it that
 * pictures about to be shown are decoded together. Loading reads just a PNG's header and puts the
 * new texture on a list of undecoded ones. Before a frame, that list and a flag tell whether
 * walking the node tree is worthwhile. The list holds raw pointers, so whatever drops a map entry
 * must also prune it.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/TexturePrefetch.h"

namespace engine {

namespace {

std::string resolve(const std::string& filename) {
    if (filename.empty()) return {};
    return Director::getInstance()->getFileUtils().fullPathForFilename(filename);
}

}  // namespace

Texture2D* TextureCache::addImage(const std::string& filename) {
    const std::string path = resolve(filename);
    if (path.empty()) {
        warn("TextureCache: picture '%s' not found", filename.c_str());
        return nullptr;
    }
    // Names that resolve to the same path share one texture, which keeps the name it was first
    // loaded under.
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();
    // The header alone gives the size; the pixels wait until something draws or reads them.
    const Image::PngSize size = Image::pngSizeOfFile(path);
    if (!size.error.empty()) {
        warn("TextureCache: cannot decode '%s': %s", path.c_str(), size.error.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithPngFile(path, size.width, size.height);
    if (!texture) {
        warn("TextureCache: cannot make a texture of '%s'", path.c_str());
        return nullptr;
    }
    texture->setName(filename);
    textures_.emplace(path, texture);
    undecoded_.push_back(texture);
    loadedSinceLastLook_ = true;
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    if (texture->getName().empty()) texture->setName(key);
    RefPtr<Texture2D>& slot = textures_[key];
    // Must be worked out before the assignment, which may release the old texture.
    const bool replaced = slot && slot.get() != texture;
    slot = texture;
    if (replaced) untrackUnheld();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    const std::string path = resolve(key);
    // An equal path was already looked up above, so a second search could not succeed.
    if (path.empty() || path == key) return nullptr;
    auto it = textures_.find(path);
    return it != textures_.end() ? it->second.get() : nullptr;
}

void TextureCache::removeTexture(Texture2D* texture) {
    // Scans the whole map because one texture may be kept under several keys.
    std::erase_if(textures_, [texture](const auto& entry) { return entry.second.get() == texture; });
    untrackUnheld();
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key) == 0) {
        const std::string path = resolve(key);
        if (!path.empty()) textures_.erase(path);
    }
    untrackUnheld();
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    undecoded_.clear();
}

void TextureCache::decodeShown(Node& root, const AffineTransform& designToFrame, Size frameSize, bool reduced) {
    if (!newsSinceLastLook()) return;
    // A few threads, as the renderer's bands: more gain little on pictures of such sizes.
    const int threads = static_cast<int>(std::min(std::max(1u, std::thread::hardware_concurrency()), 4u));
    // Returns once all threads are done, so the isDecoded test below sees settled results.
    TexturePrefetch::decode(TexturePrefetch::undecodedOnFrame(root, designToFrame, frameSize, reduced), threads);
    // Decoded here, they are no news for the next frame.
    std::erase_if(undecoded_, [](const Texture2D* texture) { return texture->isDecoded(); });
}

// Clears the flag even when it returns false. With A and B tracked, A being decoded by its drawing
// untracks A and returns true because B is left; with A alone the list ends empty and the result
// is false.
bool TextureCache::newsSinceLastLook() {
    bool news = std::exchange(loadedSinceLastLook_, false);
    std::erase_if(undecoded_, [&news](const Texture2D* texture) {
        if (texture->isDecoded()) news = true;
        return texture->isDecoded();
    });
    return news && !undecoded_.empty();
}

// Tracked pictures are held by the cache, so a tracked pointer is always alive.
void TextureCache::untrackUnheld() {
    // Callers have already dropped their map entries, so a listed texture may be destroyed by now:
    // compare addresses only, never dereference.
    std::erase_if(undecoded_, [this](const Texture2D* texture) {
        return std::none_of(textures_.begin(), textures_.end(),
                            [texture](const auto& entry) { return entry.second.get() == texture; });
    });
}

}  // namespace engine
