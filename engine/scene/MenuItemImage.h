#pragma once

#include <string>

#include "engine/scene/MenuItemSprite.h"

namespace engine {

class SpriteFrame;

/// A picture button whose pictures are sprites made from files (through the texture cache) or
/// from frames of the sprite-frame cache. An empty name means no such picture. A normal
/// picture that cannot be found is logged and leaves an empty sprite: the button exists but
/// has no size, so nothing can press it.
class MenuItemImage : public MenuItemSprite {
public:
    /// Pictures from files; the pressed picture is the selected one.
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const Callback& callback = nullptr);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, const Callback& callback);
    /// The same, with names of the sprite-frame cache.
    static MenuItemImage* createWithSpriteFrameNames(const std::string& normalFrame, const std::string& selectedFrame,
                                                     const Callback& callback = nullptr);
    static MenuItemImage* createWithSpriteFrameNames(const std::string& normalFrame, const std::string& selectedFrame,
                                                     const std::string& disabledFrame, const Callback& callback);

    /// Where the pictures come from.
    enum class Source { Files, SpriteFrames };
    bool init(Source source, const std::string& normal, const std::string& selected, const std::string& disabled,
              const Callback& callback);

    /// Shows the frame as that picture (a new sprite); a null frame is logged and ignored.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

    MenuItemImage() = default;
};

}  // namespace engine
