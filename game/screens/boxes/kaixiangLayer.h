#pragma once

#include <vector>

#include "ui/SceneLayer.h"

namespace engine {
class Menu;
class Sprite;
}  // namespace engine

class Home;

/// The box screen, opened over the Home screen: the closed box, the count of boxes held and
/// the buy button. A tap on the box plays the opening and then lays the box-opening screen on
/// top; with no boxes the box and the buy button lead to the shop. Node references are
/// non-owning: the nodes are children of this layer.
class kaixiangLayer : public SceneLayer {
public:
    static kaixiangLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Builds the screen from the box count.
    void onEnter() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;

    /// Rebuilds the whole screen from the box count held now.
    void refreshLayer();
    /// Draws `count` (at most 9999 is shown) as a row of digit pictures under the box.
    void changeBoxNumUI(int count);

    /// A tap on the box may start an opening.
    bool canOpenBox = false;
    /// The closed box; set only while the player holds a box.
    engine::Sprite* boxSprite = nullptr;
    /// The digits of the count shown, most significant first.
    std::vector<engine::Sprite*> boxDigitSprites;

private:
    /// The Home screen this screen stands on; null when it stands elsewhere.
    [[nodiscard]] Home* home() const;
    void openShop();
    engine::Menu* addBuyButton(int z);
    void addBoxTouch();
    void openBox();
    void showOpenedBox();

    engine::Menu* buyMenu_ = nullptr;
};
