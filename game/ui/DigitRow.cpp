/*
 * Splits a number into decimal digits and creates one sprite per digit from a shared strip
 * texture. The parent holds the sprites in the scene while the returned list lets the caller take
 * them off again, so a changed number is shown by calling remove() and then add().
 */
#include "ui/DigitRow.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

std::vector<engine::Sprite*> DigitRow::add(long long amount, const std::string& strip, int cellWidth, int cellHeight,
                                           int centreX, float y, int z, engine::Node* parent) {
    if (amount < 0) {
        engine::warn("DigitRow: amount %lld below 0, drawn as 0", amount);
        amount = 0;
    }
    const std::string digits = std::to_string(amount);
    std::vector<engine::Sprite*> sprites;
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache().addImage(strip);
    if (!texture || !parent) return sprites;
    // With 120, a cell width of 40 and centreX 384, the row is 120 wide and the sprites get x =
    // 324, 364 and 404.
    const long long rowWidth = static_cast<long long>(cellWidth) * static_cast<long long>(digits.size());
    const long long startX = centreX - rowWidth / 2;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const engine::Rect cell(static_cast<float>((digits[i] - '0') * cellWidth), 0, static_cast<float>(cellWidth),
                                static_cast<float>(cellHeight));
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture, cell);
        // Positions come from the digit's index, so a skipped digit leaves a gap and the others
        // keep their places.
        if (!sprite) continue;
        sprite->setPosition(static_cast<float>(startX + static_cast<long long>(i) * cellWidth), y);
        parent->addChild(sprite, z);
        sprites.push_back(sprite);
    }
    return sprites;
}

void DigitRow::remove(std::vector<engine::Sprite*>& sprites) {
    for (engine::Sprite* sprite : sprites) sprite->removeFromParent();
    sprites.clear();
}
