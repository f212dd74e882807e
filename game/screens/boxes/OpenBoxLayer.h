#pragma once

#include <string>
#include <vector>

#include "ui/SceneLayer.h"

namespace engine {
class Menu;
}

class kaixiangLayer;

/// The screen one opened box turns into, laid over the box screen. Entering the stage takes the
/// box and pays five random prizes, shown as bubbles that fly out to five places; OK closes it,
/// and the reopen button (when a video can be shown) gives the prizes back for another opening
/// once a rewarded video has been watched.
class OpenBoxLayer : public SceneLayer {
public:
    static OpenBoxLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Builds the buttons and opens the box: draws, pays and shows the five prizes.
    void onEnter() override;
    /// Takes every touch and listens for the end of the reopen video.
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    /// Turns `number` (0 to 99) into its prize, pays and records it, and sends its bubble to
    /// prize slot `slot` (0 to 4).
    void producePropByrandomNum(int number, int slot);
    /// Takes back everything this opening paid, as recorded in `prizeRecord`.
    void deleteLastBoxPrize();

    /// The menu of the OK button.
    engine::Menu* okMenu = nullptr;
    /// The menu of the reopen button.
    engine::Menu* reopenMenu = nullptr;
    /// Gold paid by each gold prize of this opening.
    int goldPrizeAmount = 0;
    /// What this opening paid: [0] gold, [1] gold props, [2] speed props, [3] diamonds, then the
    /// spinnerIndex of each spinner won ([4] is 0 when none was).
    std::vector<int> prizeRecord;

private:
    [[nodiscard]] kaixiangLayer* boxScreen() const;
    [[nodiscard]] bool mayOfferReopen() const;
    void addButtons();
    [[nodiscard]] std::vector<int> drawNumbers();
    void payPrizes(const std::vector<int>& numbers);
    void paySpinner(int slot);
    void showPrize(const std::string& picture, float scale, int slot);
    void askReopen();
    void reopen();
    /// Removes this screen and lets the box screen rebuild from the box count.
    void close();
};
