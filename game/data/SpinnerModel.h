#pragma once

#include <string>

/// One spinner model of the catalogue (SpinnerModel.plist) and the player's progress on it.
struct SpinnerModel {
    /// The spinner's number, 10001 upward; its decimal text is the spinner id.
    int spinnerIndex = 0;
    /// Picture file of the spinner.
    std::string spinnerPrefer;
    /// Series the model belongs to.
    int suitIndex = 0;
    /// Level within the series.
    int level = 0;
    /// Number of the model this one upgrades into.
    int upgradeIndex = 0;
    /// Effects text; carried, not shown.
    std::string effects;
    /// Income value: gold per revolution.
    int buff = 0;
    /// The main spinner or in a card slot.
    bool isUsed = false;
    /// Owned by the player.
    bool isUnLocked = false;
    /// Already upgraded.
    bool isUpgraded = false;
};
