#pragma once

#include <string>
#include <unordered_map>

#include "engine/base/RefPtr.h"
#include "engine/render/Font.h"

namespace engine {

/// Fonts loaded from files, kept by resolved path. The cache holds a reference to each; labels
/// hold their own.
class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    /// The font of a file found through FileUtils, loaded on first use; null with one log line
    /// when the file is missing or is not a usable font.
    Font* getFont(const std::string& filename);
    void removeAllFonts() { fonts_.clear(); }
    [[nodiscard]] std::size_t size() const { return fonts_.size(); }

private:
    std::unordered_map<std::string, RefPtr<Font>> fonts_;
};

}  // namespace engine
