/*
 * Turns a text key into a centred label in the current language, choosing the font by language and
 * scaling the label to its box before it joins the parent.
 */
#include "ui/Caption.h"

#include <algorithm>

#include "data/DataHandle.h"
#include "engine/base/Logger.h"
#include "engine/scene/Label.h"
#include "ui/TextTable.h"

std::string Caption::fontFor(int language) {
    return language == 0 ? "fonts/NotoSansHans-Regular.otf" : "fonts/MyriadPro Regular.otf";
}

engine::Label* Caption::add(const std::string& key, engine::Node* parent, engine::Vec2 centre, engine::Size box,
                            float fontSize, engine::Color4B color, int z) {
    const int language = DataHandle::getInstance()->getLanguageIndex();
    engine::Label* label =
        engine::Label::createWithTTF(TextTable::getInstance()->text(key, language), fontFor(language), fontSize);
    if (!label) {
        engine::warn("Caption: no label for \"%s\"", key.c_str());
        return nullptr;
    }
    label->setAlignment(engine::TextHAlign::Center, engine::TextVAlign::Center);
    label->setTextColor(color);
    label->setPosition(centre);
    label->setName(kName);
    fit(label, box);
    if (parent) parent->addChild(label, z);
    return label;
}

void Caption::fit(engine::Label* label, engine::Size box) {
    const engine::Size size = label->getContentSize();
    // An empty text can have no width, and dividing by it below would be meaningless.
    if (size.width <= 0 || size.height <= 0) return;
    // One factor for both axes keeps the proportions: a 400 x 50 text in a 200 x 40 box gets
    // min(1, 0.5, 0.8) = 0.5.
    label->setScale(std::min({1.0f, box.width / size.width, box.height / size.height}));
}
