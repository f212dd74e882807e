#include <string>
#include <vector>

#include "engine/base/Logger.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/DigitRow.h"
#include "ui/GoldCounter.h"

namespace {

constexpr const char* kPropDigitStrip = "res/mainInterFace/daojushu.png";
constexpr const char* kBoxDigitStrip = "res/openBox/xiangzisuh.png";
// The strips' narrow glyphs, shown larger than their cells, read at a phone's size and still
// stand apart within their pitch.
constexpr float kPropDigitScale = 1.5f;
constexpr float kBoxDigitScale = 1.3f;
constexpr int kBoxCountLimit = 9999;
// Below the Boxes tab's lower edge, so that the count stays clear of the tab's caption.
constexpr float kBoxCountBelowTop = 106;

// A row of equal digit cells centred on `centreX`, most significant digit first.
void drawDigitRow(std::vector<engine::Sprite*>& sprites, int count, const char* strip, int cellWidth, int cellHeight,
                  int centreX, float y, int z, engine::Node* parent) {
    DigitRow::remove(sprites);
    sprites = DigitRow::add(count, strip, cellWidth, cellHeight, centreX, y, z, parent);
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
    for (engine::Sprite* digit : sprites) digit->setScale(kPropDigitScale);
}

void Home::changeBoxTishiNumUI(int count) {
    if (count > kBoxCountLimit) {
        engine::log("箱子只能购买9999");
        count = kBoxCountLimit;
    }
    drawDigitRow(boxNumSprites, drawableCount(count, "changeBoxTishiNumUI"), kBoxDigitStrip, 18, 24, 420,
                 visibleSize.height - kBoxCountBelowTop, 21, this);
    for (engine::Sprite* digit : boxNumSprites) digit->setScale(kBoxDigitScale);
}

void Home::showBoxCount(int count) {
    if (count > 0) {
        changeBoxTishiNumUI(count);
    } else {
        DigitRow::remove(boxNumSprites);
    }
}
