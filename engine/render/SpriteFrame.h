#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// A rectangle of a texture that a sprite can show. The rectangle is in pixels with its origin
/// at the top-left of the picture as stored (y grows downwards), unlike scene rectangles.
class SpriteFrame : public Ref {
public:
    /// Null when `texture` is null.
    static SpriteFrame* create(Texture2D* texture, const Rect& rect);
    /// The whole texture.
    static SpriteFrame* create(Texture2D* texture);
    /// The whole picture of a file, through the texture cache; null (with the cache's log
    /// line) when it cannot be loaded. The frame remembers the file name as given.
    static SpriteFrame* createWithFile(const std::string& filename);

    [[nodiscard]] Texture2D* getTexture() const { return texture_.get(); }
    /// Pixels, y from the top of the picture.
    [[nodiscard]] const Rect& getRect() const { return rect_; }
    /// The picture's file name as the game passed it; empty for frames cut from a texture.
    [[nodiscard]] const std::string& getFileName() const { return fileName_; }
    void setFileName(const std::string& name) { fileName_ = name; }

private:
    SpriteFrame(Texture2D* texture, const Rect& rect) : texture_(texture), rect_(rect) {}

    RefPtr<Texture2D> texture_;
    Rect rect_;
    std::string fileName_;
};

}  // namespace engine
