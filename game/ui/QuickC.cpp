#include "ui/QuickC.h"

#include "engine/base/Logger.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

engine::Sprite* QuickC::addSprite(const std::string& file, float x, float y, int z, engine::Node* parent) {
    engine::Sprite* sprite = file.empty() ? engine::Sprite::create() : engine::Sprite::create(file);
    if (sprite && parent) {
        sprite->setPosition(x, y);
        parent->addChild(sprite, z);
    }
    return sprite;
}

engine::Label* QuickC::addLabelTTF(const std::string& text, float x, float y, engine::Node* parent, int fontSize,
                                   int z, const std::string& fontFile) {
    auto* label = engine::Label::createWithTTF(text, fontFile, static_cast<float>(fontSize), engine::Size(0, 0),
                                               engine::TextHAlign::Left, engine::TextVAlign::Top);
    if (!label) {
        engine::log("Quick::addLabelTTF fail");
        return nullptr;
    }
    label->setPosition(x, y);
    label->setTextColor(engine::Color4B{0, 0, 0, 255});
    if (parent) parent->addChild(label, z);
    return label;
}
