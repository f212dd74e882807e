#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Node;

/// Textures loaded from picture files, kept by resolved path. The cache holds a reference to
/// each; sprites hold their own.
class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    /// The texture of a PNG file found through FileUtils, loaded on first use and decoded when
    /// first needed; null with one log line when the file is missing or is no PNG picture.
    Texture2D* addImage(const std::string& filename);
    /// Keeps a made texture under `key` (used as given, not resolved); replaces one of the same key.
    void addTexture(Texture2D* texture, const std::string& key);
    /// A cached texture by file name (resolved through FileUtils) or by key; never loads.
    [[nodiscard]] Texture2D* getTextureForKey(const std::string& key) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    /// Drops the cache's references; textures still in use live on with their users.
    void removeAllTextures();
    [[nodiscard]] std::size_t size() const { return textures_.size(); }
    /// Before a frame of `root` is drawn through `designToFrame` on `frameSize` pixels: decodes,
    /// several at once, the pictures loaded here that it shows and that are not decoded yet,
    /// each reduced to the size it is shown at when `reduced` (the renderer draws so), else whole.
    /// Looks only when pictures were loaded, or one was decoded by its first drawing (more may be
    /// coming into view, as when a drawer slides in), since the last call.
    void decodeShown(Node& root, const AffineTransform& designToFrame, Size frameSize, bool reduced = false);

private:
    [[nodiscard]] bool newsSinceLastLook();
    void untrackUnheld();

    std::unordered_map<std::string, RefPtr<Texture2D>> textures_;
    // Loaded here and not known to be decoded yet.
    std::vector<Texture2D*> undecoded_;
    bool loadedSinceLastLook_ = false;
};

}  // namespace engine
