/*
 * Redraws a gold amount as a centred row of pictures. The amount is first split into tokens, which
 * are mapped to strip cells and measured; only when the full width is known are the old sprites
 * removed and the new ones placed. The caller's list carries the sprites from one call to the
 * next, so its entries must still be valid sprites.
 */
#include "ui/GoldCounter.h"

#include <string>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "ui/QuickC.h"

namespace {

constexpr const char* kCoinPicture = "res/mainInterFace/bi_03.png";
constexpr const char* kDigitStrip = "res/mainInterFace/fenshu.png";
constexpr const char* kUnitStrip = "res/mainInterFace/danwei.png";
constexpr int kCoinWidth = 50;
constexpr int kCellHeight = 70;
constexpr int kZ = 2;

// Where a token sits in its strip; no strip for a token that has no picture.
struct TokenCell {
    const char* strip;
    int x;
    int width;
};

TokenCell cellOf(const std::string& token) {
    // The point takes the first 50 units of the strip, so digits are shifted by one cell: "0" is
    // cut at x = 50 and "7" at x = 400.
    if (token.size() == 1 && token[0] >= '0' && token[0] <= '9') return {kDigitStrip, (token[0] - '0' + 1) * 50, 50};
    if (token == ".") return {kDigitStrip, 0, 26};
    static constexpr struct {
        const char* unit;
        int x;
        int width;
    } kUnits[] = {{"k", 0, 60},    {"m", 60, 60},   {"b", 120, 60},  {"aa", 180, 100},
                  {"ab", 280, 100}, {"kb", 380, 100}, {"ac", 480, 100}};
    for (const auto& unit : kUnits)
        if (token == unit.unit) return {kUnitStrip, unit.x, unit.width};
    return {nullptr, 0, 0};
}

}  // namespace

void GoldCounter::draw(std::vector<engine::Sprite*>& sprites, std::int64_t gold, float y, engine::Node* parent) {
    std::vector<TokenCell> cells;
    // Entry 0 is the coin, so the centre of cells[i] is centres[i + 1]. Both lists must grow
    // together.
    std::vector<int> centres{kCoinWidth / 2};
    int offset = kCoinWidth;
    for (const std::string& token : DataHandle::getInstance()->getConvertByNum(gold)) {
        const TokenCell cell = cellOf(token);
        if (!cell.strip) {
            engine::warn("changeGoldNumUI: no picture for \"%s\", left out", token.c_str());
            // Skipped before the offset grows, so an unknown token leaves no gap.
            continue;
        }
        cells.push_back(cell);
        centres.push_back(offset + cell.width / 2);
        offset += cell.width;
    }
    // For the tokens 1 . 5 k the width is 50 + 50 + 26 + 50 + 60 = 236, so the row starts at 384 -
    // 118 = 266, with the coin centred at 291 and the "1" at 341.
    const int startX = 384 - offset / 2;

    for (engine::Sprite* sprite : sprites) sprite->removeFromParent();
    sprites.clear();
    if (engine::Sprite* coin = QuickC::addSprite(kCoinPicture, static_cast<float>(startX + centres[0]), y, kZ, parent))
        sprites.push_back(coin);
    engine::TextureCache& textures = engine::Director::getInstance()->getTextureCache();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        engine::Texture2D* texture = textures.addImage(cells[i].strip);
        const engine::Rect rect(static_cast<float>(cells[i].x), 0, static_cast<float>(cells[i].width), kCellHeight);
        engine::Sprite* sprite = texture ? engine::Sprite::createWithTexture(texture, rect) : nullptr;
        // The row is already measured here, so a picture that fails to load leaves its space
        // empty.
        if (!sprite) continue;
        sprite->setPosition(static_cast<float>(startX + centres[i + 1]), y);
        parent->addChild(sprite, kZ);
        sprites.push_back(sprite);
    }
}
