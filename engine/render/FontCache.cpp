/*
 * Resolves a font's file name to its full path and returns the font cached under that path,
 * loading and storing it on a miss.
 */
#include "engine/render/FontCache.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"

namespace engine {

Font* FontCache::getFont(const std::string& filename) {
    const std::string path =
        filename.empty() ? std::string() : Director::getInstance()->getFileUtils().fullPathForFilename(filename);
    if (path.empty()) {
        warn("FontCache: font '%s' not found", filename.c_str());
        return nullptr;
    }
    if (auto it = fonts_.find(path); it != fonts_.end()) return it->second.get();
    std::string error;
    Font* font = Font::createWithFile(path, &error);
    if (!font) {
        warn("FontCache: cannot load font '%s': %s", path.c_str(), error.c_str());
        return nullptr;
    }
    // Failed loads are not stored, so a later call tries the file again.
    fonts_.emplace(path, font);
    return font;
}

}  // namespace engine
