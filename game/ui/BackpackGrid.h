#pragma once

#include <cstdint>
#include <vector>

#include "data/CardslotDataHandle.h"
#include "data/SpinnerModel.h"

namespace engine {
class Layer;
class Node;
class ScrollView;
}  // namespace engine

/// The backpack grid that the Home screen and the upgrade screen show below their origin: a
/// vertical scroll view of 768 × 394 at (0, −400) holding one cell per spinner model, five to a
/// row from (76, 1330), 152 apart and 140 down; each cell a black silhouette (the record's
/// `cellNode`) under the spinner's picture (its `spinnerNode`), both at scale 0.25.
class BackpackGrid {
public:
    /// Which models show their picture in their cell.
    using Shown = bool (*)(const SpinnerModel& model);

    /// Builds the scroll view on `parent` (z 3) with its container, and fills the nodes of
    /// `cells` (cells beyond the catalogue are dropped, with a log line).
    static void add(engine::Node* parent, const std::vector<SpinnerModel>& catalogue, Shown shown,
                    std::vector<CardslotDataHandle>& cells, engine::ScrollView*& scrollView, engine::Layer*& container);
    /// Shows the cells as `catalogue` now stands: the silhouette stronger for owned models, the
    /// picture where `shown` says.
    static void refresh(const std::vector<SpinnerModel>& catalogue, Shown shown, std::vector<CardslotDataHandle>& cells);
};
