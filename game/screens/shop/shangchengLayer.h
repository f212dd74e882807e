#pragma once

#include <vector>

#include "ui/SceneLayer.h"

namespace engine {
class Layer;
class Sprite;
}  // namespace engine

/// The shop, opened over the Home screen: the player's diamonds, and two pages built afresh on
/// each visit of their tab: diamond packs (for money) and props and boxes (for diamonds). Every
/// purchase asks first in a yes/no dialog.
class shangchengLayer : public SceneLayer {
public:
    static shangchengLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Draws the diamond counter and the diamond page.
    void onEnter() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;

    /// Builds the diamond page: its tab, the other page's tab and the four packs.
    void createDiamondBuyLayer();
    /// Builds the page of props and boxes: its tab, the diamond page's tab and the four offers.
    void createboxBuyLayer();
    /// Stores `count` as the player's diamonds and redraws the counter (at most 9999 drawn).
    void changeDiamondNumUI(int count);
    /// Redraws the counter with the stored diamonds.
    void drawDiamondCount();
    /// Starts buying diamond pack `packIndex` (0 to 3: 10, 50, 100, 500 diamonds) for money.
    /// No payment service is connected: nothing is bought or paid.
    void requestBuy(int packIndex);
    /// Diamonds flying from the middle to the diamond tab, for a completed purchase of pack
    /// `packIndex` (10, 20, 30 or 50 of them); other indexes do nothing.
    void playSuccessAni(int packIndex);
    /// Pays offer `offer` (0 to 3) of the props and boxes page when the diamonds suffice and the
    /// goods can be held (at most 2^31 - 1): the goods, then the price off the diamonds, in one
    /// commit; otherwise nothing.
    void buyOffer(int offer);

    /// Non-owning: the counter's digit sprites, most significant first.
    std::vector<engine::Sprite*> diamondDigitSprites;
    /// Non-owning: the diamond page while it exists.
    engine::Layer* diamondPage = nullptr;
    /// Non-owning: the props and boxes page while it exists.
    engine::Layer* boxPage = nullptr;

private:
    engine::Layer* addPage(const char* otherTab, float otherTabX, const char* ownTab, float ownTabX, bool toBoxPage);
    void openOffer(int offer);
};
