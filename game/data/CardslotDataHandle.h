#pragma once

#include <string>

namespace engine {
class Node;
}

/// One card slot (Cardslot.plist) or backpack cell (Backpack.plist), with the nodes that show it.
struct CardslotDataHandle {
    /// Descriptive text; carried, not interpreted.
    std::string slotInfo;
    /// The slot's own number as text; carried, not interpreted.
    std::string slotIndex;
    /// Spinner id of the spinner in the slot, empty when none; for a backpack cell the number
    /// of the model the cell stands for.
    std::string currentSlotSpinnerId;
    bool isSlotEmpty = false;
    /// Bought.
    bool isSlotUnLocked = false;
    /// Locked but may be unlocked now.
    bool isCanUnLocked = false;
    /// Non-owning: the spinner picture in the slot or cell; not stored.
    engine::Node* spinnerNode = nullptr;
    /// Non-owning: the slot's background, or the cell's dimmed silhouette; not stored.
    engine::Node* cellNode = nullptr;
};
