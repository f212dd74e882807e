#include "engine/render/TextureCache.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"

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
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.get();
    Image image = Image::fromPngFile(path);
    if (!image.isValid()) {
        warn("TextureCache: cannot decode '%s': %s", path.c_str(), image.error().c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(std::move(image));
    if (!texture) {
        warn("TextureCache: cannot make a texture of '%s'", path.c_str());
        return nullptr;
    }
    texture->setPath(path);
    texture->setName(filename);
    textures_.emplace(path, texture);
    return texture;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    if (texture->getName().empty()) texture->setName(key);
    textures_[key] = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second.get();
    const std::string path = resolve(key);
    if (path.empty() || path == key) return nullptr;
    auto it = textures_.find(path);
    return it != textures_.end() ? it->second.get() : nullptr;
}

void TextureCache::removeTexture(Texture2D* texture) {
    std::erase_if(textures_, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key) > 0) return;
    const std::string path = resolve(key);
    if (!path.empty()) textures_.erase(path);
}

void TextureCache::removeAllTextures() { textures_.clear(); }

}  // namespace engine
