#pragma once

#include <string>
#include <vector>

#include "OutputTree.h"
#include "Params.h"
#include "PlistValue.h"

namespace resgen {

/// One spinner model as the catalogue lists it; also what the pictures are drawn from.
struct SpinnerEntry {
    int number = 0;        ///< 10001 upward
    int series = 0;        ///< 1 upward
    int level = 0;         ///< 1 to the series length
    int upgradeInto = 0;   ///< number of the next level, 0 at the top level
    int income = 0;        ///< gold per turn
    std::string picture;   ///< "res/spinner/01.png"
    std::string seriesName;
    bool unlocked = false;
    bool used = false;
};

/// The default tables the game copies into its writable folder on first use: the spinner
/// catalogue, the card slots (plist and JSON), the backpack, the achievements and the language
/// file, all built from assets/tables.json.
class DefaultTables {
public:
    /// `spinnerPictures` is the picture pattern of the art manifest, with "{nn}" for the
    /// two-digit model position counting from 01.
    DefaultTables(const Params& tables, std::vector<Language> languages, std::string spinnerPictures);

    [[nodiscard]] const std::vector<SpinnerEntry>& spinners() const { return spinners_; }
    void write(OutputTree& out) const;

    [[nodiscard]] PlistValue spinnerModel() const;
    [[nodiscard]] PlistValue backpack() const;
    [[nodiscard]] PlistValue cardslots() const;
    [[nodiscard]] std::string cardslotsJson() const;
    [[nodiscard]] PlistValue achievements() const;
    [[nodiscard]] PlistValue achievementProgress() const;
    [[nodiscard]] PlistValue language() const;

private:
    struct Slot {
        std::string info;
        std::string index;
    };
    struct Achievement {
        double need = 0;
        int reward = 0;
        bool real = false;
    };

    std::vector<SpinnerEntry> spinners_;
    std::vector<Slot> slots_;
    std::vector<std::vector<Achievement>> kinds_;
    std::vector<Language> languages_;
    int currentLanguage_ = 1;
};

/// `pattern` with "{nn}" replaced by `position` as two digits (01, 02, ...).
std::string numbered(const std::string& pattern, int position);

}  // namespace resgen
