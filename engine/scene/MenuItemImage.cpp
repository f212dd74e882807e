/*
 * Turns file names or sprite-frame names into sprites and leaves their handling as button pictures
 * to MenuItemSprite. The create functions all lead to one init, where the Source value picks the
 * lookup. Later changes go through the sprite-frame setters, which wrap a frame in a new sprite
 * before handing it to the base class.
 */
#include "engine/scene/MenuItemImage.h"

#include "engine/base/Logger.h"
#include "engine/render/SpriteFrame.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

// Null for an empty name; the caches log names they cannot find.
Sprite* pictureFrom(MenuItemImage::Source source, const std::string& name) {
    if (name.empty()) return nullptr;
    return source == MenuItemImage::Source::Files ? Sprite::create(name) : Sprite::createWithSpriteFrameName(name);
}

Sprite* spriteOf(SpriteFrame* frame, const char* which) {
    if (!frame) warn("MenuItemImage: null sprite frame for the %s picture ignored", which);
    return frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
}

}  // namespace

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const Callback& callback) {
    return createNode<MenuItemImage>(Source::Files, normalFile, selectedFile, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const Callback& callback) {
    return createNode<MenuItemImage>(Source::Files, normalFile, selectedFile, disabledFile, callback);
}

MenuItemImage* MenuItemImage::createWithSpriteFrameNames(const std::string& normalFrame,
                                                         const std::string& selectedFrame, const Callback& callback) {
    return createNode<MenuItemImage>(Source::SpriteFrames, normalFrame, selectedFrame, std::string(), callback);
}

MenuItemImage* MenuItemImage::createWithSpriteFrameNames(const std::string& normalFrame,
                                                         const std::string& selectedFrame,
                                                         const std::string& disabledFrame, const Callback& callback) {
    return createNode<MenuItemImage>(Source::SpriteFrames, normalFrame, selectedFrame, disabledFrame, callback);
}

bool MenuItemImage::init(Source source, const std::string& normal, const std::string& selected,
                         const std::string& disabled, const Callback& callback) {
    Sprite* normalSprite = pictureFrom(source, normal);
    if (!normalSprite) {
        warn("MenuItemImage: normal picture '%s' unavailable; the button is empty", normal.c_str());
        // MenuItemSprite::init would accept null but log a second warning, so it gets an empty
        // sprite.
        normalSprite = Sprite::create();
    }
    // The pressed and disabled sprites may be null here; the button then shows its normal picture
    // in those states.
    return MenuItemSprite::init(normalSprite, pictureFrom(source, selected), pictureFrom(source, disabled), callback);
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    // setNormalImage also copies the new sprite's size, so the area that takes touches can change
    // with the frame.
    if (Sprite* sprite = spriteOf(frame, "normal")) setNormalImage(sprite);
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    // The null check decides the outcome: setSelectedImage(nullptr) would remove the pressed
    // picture, whereas a null frame leaves it in place.
    if (Sprite* sprite = spriteOf(frame, "pressed")) setSelectedImage(sprite);
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    // On a button that is disabled now the new picture appears at once, since replaceImage ends by
    // choosing the visible one.
    if (Sprite* sprite = spriteOf(frame, "disabled")) setDisabledImage(sprite);
}

}  // namespace engine
