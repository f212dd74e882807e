#pragma once

#include <string>
#include <vector>

#include "ui/SceneLayer.h"

namespace engine {
class Layer;
class ScrollView;
}  // namespace engine

/// The achievements screen, opened over the Home screen: one row per kind that still has an
/// achievement open, in a vertical scroll view below the function menu; a row's claim button
/// pays its reward and moves the kind on to its next achievement.
class chengjiuLayer : public SceneLayer {
public:
    static chengjiuLayer* create();

    /// Kinds of achievement, in list order.
    static constexpr int kKindCount = 9;
    /// Height of one row in the list, design units.
    static constexpr float kRowHeight = 170;

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Builds the scroll view and the list.
    void onEnter() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;
    /// Stops the layer's schedules.
    void onExitTransitionDidStart() override;

    /// Rebuilds the rows from the tables and scrolls to currentScrollViewPercent.
    void addOrRefreshAch();
    /// Draws `amount` in digit pictures (22 × 40 each) centred on `centreX` at height `y` on `parent`.
    void changeRewardNumUI(int amount, engine::Node* parent, float centreX, float y);
    /// Pays achievement `achievement` of `kind`, moves the kind on and rebuilds the list where it
    /// was scrolled to; `current` holds the kinds' numbers as the list was built. One commit.
    void claim(int kind, int achievement, const std::vector<int>& current);

    /// Non-owning: the rows shown, top row first; each is its frame sprite.
    std::vector<engine::Node*> achRows;
    /// Non-owning: the layer inside the scroll view that holds the rows.
    engine::Layer* achContainer = nullptr;
    engine::ScrollView* achScrollView = nullptr;
    /// Vertical scroll position the list returns to after a rebuild, percent (0 = top).
    double currentScrollViewPercent = 0.0;

private:
    engine::Node* addRow(int kind, int achievement, const std::vector<int>& current, int language,
                         const std::string& languageFolder);
    void addRewardPictures(int kind, int achievement, engine::Node* frame);
    void rememberScrollPosition();
};
