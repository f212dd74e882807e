#include <string>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/GoldCounter.h"

namespace {

constexpr const char* kPropDigitStrip = "res/mainInterFace/daojushu.png";
constexpr const char* kBoxDigitStrip = "res/openBox/xiangzisuh.png";
constexpr int kBoxCountLimit = 9999;

// A cell of a strip (pixels, y from the top) at (x, y) on the parent; null if the strip is missing.
engine::Sprite* addCell(const char* strip, engine::Rect cell, float x, float y, int z, engine::Node* parent) {
    engine::Texture2D* texture = engine::Director::getInstance()->getTextureCache().addImage(strip);
    engine::Sprite* sprite = texture ? engine::Sprite::createWithTexture(texture, cell) : nullptr;
    if (!sprite) return nullptr;
    sprite->setPosition(x, y);
    parent->addChild(sprite, z);
    return sprite;
}

void removeAll(std::vector<engine::Sprite*>& sprites) {
    for (engine::Sprite* sprite : sprites) sprite->removeFromParent();
    sprites.clear();
}

// Decimal digits, most significant first; a single 0 for 0.
std::vector<int> digitsOf(int count) {
    std::vector<int> digits;
    do {
        digits.insert(digits.begin(), count % 10);
        count /= 10;
    } while (count > 0);
    return digits;
}

// A row of equal digit cells centred on `centreX`, most significant digit first.
void drawDigitRow(std::vector<engine::Sprite*>& sprites, int count, const char* strip, int cellWidth, int cellHeight,
                  int centreX, float y, int z, engine::Node* parent) {
    removeAll(sprites);
    const std::vector<int> digits = digitsOf(count);
    const unsigned rowWidth = static_cast<unsigned>(digits.size()) * static_cast<unsigned>(cellWidth);
    const int startX = centreX - static_cast<int>(rowWidth >> 1);
    for (std::size_t j = 0; j < digits.size(); ++j) {
        const engine::Rect cell(static_cast<float>(digits[j] * cellWidth), 0, static_cast<float>(cellWidth),
                                static_cast<float>(cellHeight));
        const auto x = static_cast<float>(startX + static_cast<int>(j) * cellWidth);
        if (engine::Sprite* sprite = addCell(strip, cell, x, y, z, parent)) sprites.push_back(sprite);
    }
}

// Counts are never negative in the store; a negative one is drawn as 0.
int drawableCount(int count, const char* what) {
    if (count >= 0) return count;
    engine::warn("%s: count %d below 0, drawn as 0", what, count);
    return 0;
}

}  // namespace

void Home::changeGoldNumUI(std::int64_t gold) {
    GoldCounter::draw(goldCounterSprites, gold, visibleSize.height - 200, this);
}

void Home::changePropNumUI(int count, int which) {
    const float h = visibleSize.height;
    std::vector<engine::Sprite*>& sprites = which == 0 ? speedPropNumSprites : goldPropNumSprites;
    const float y = which == 0 ? h - 240 : h - 360;
    drawDigitRow(sprites, drawableCount(count, "changePropNumUI"), kPropDigitStrip, 15, 20, 708, y, 10, this);
}

void Home::changeBoxTishiNumUI(int count) {
    if (count > kBoxCountLimit) {
        engine::log("箱子只能购买9999");
        count = kBoxCountLimit;
    }
    drawDigitRow(boxNumSprites, drawableCount(count, "changeBoxTishiNumUI"), kBoxDigitStrip, 18, 24, 420,
                 visibleSize.height - 92, 21, this);
}
