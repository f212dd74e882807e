#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace saves_tests {

/// What the stored tables and keys say about the spinners, the slots and the gold.
struct SavedState {
    std::vector<std::string> slotIds;
    std::vector<bool> slotEmpty;
    std::vector<bool> slotUnlocked;
    std::vector<std::string> used;      // spinners whose "SpinnerIsUsed" is set
    std::vector<std::string> unlocked;  // spinners owned
    std::string main;
    std::int64_t gold = 0;
    std::int64_t lifetimeGold = 0;
    int purse = 0;

    bool operator==(const SavedState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SavedState& s);

/// The state as a new start of the game sees it: an interrupted commit is completed first.
SavedState readSavedState();
/// The faults in `s` that no sequence of whole commits can leave; empty when there are none.
/// `spentBefore` is lifetime gold minus gold of the arranged game, `prices` the price of each slot
/// that could be bought.
std::vector<std::string> tornParts(const SavedState& s, std::int64_t spentBefore, const std::map<int, std::int64_t>& prices);

/// Places in design coordinates that a script touches, as the Home screen lays them out.
struct Places {
    engine::Vec2 handle;                    // the drawer handle, closed
    engine::Vec2 handleOpen;                // and open
    std::vector<engine::Vec2> slotsOpen;    // slot centres with the drawer open
    std::vector<engine::Vec2> slotsClosed;  // and closed
    std::vector<engine::Vec2> cellsOpen;    // backpack cells with the drawer open
    engine::Vec2 mainOpen;
    engine::Vec2 yes;                       // a dialog's Yes (drawer closed)
    engine::Vec2 ok;                        // a dialog's OK (drawer closed)
};

/// A game past the guide in the current writable directory: slot 0 holds 10002, slot 1 10003,
/// slot 2 is empty, slots 3 and 4 can be bought; 10001 is the main spinner and 10002 to 10008
/// are owned; 20 000 000 gold; a fresh stamp, so nothing is paid for time away. Leaves the
/// store closed and its file complete, and returns the places of its Home screen.
Places arrangeGame();
/// Copies every regular file of `from` into `to` (emptied first).
void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to);

/// Runs the player binary headless on `dataDir` with `script`; `env` is added to the
/// environment. The exit status as waitpid gives it.
int runPlayer(const std::string& dataDir, const std::string& script, const std::vector<std::string>& env,
              std::string* errors = nullptr);

}  // namespace saves_tests
