#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OutputTree.h"
#include "Params.h"
#include "PlistValue.h"

namespace resgen {

/// The particle and armature files of the game, from assets/effects.json. A particle file is a
/// preset of emitter keys with the entry's own keys over it; an armature file is written as the
/// entry gives it. Each effect lives in one folder with the pictures it names.
class EffectFiles {
public:
    /// Checks the entries (unknown presets, pictures that are named but not drawn, bones whose
    /// parent is not listed before them) and throws std::runtime_error on the first fault.
    explicit EffectFiles(const Params& effects);

    /// Every picture the effects use: its path in the tree and its drawing entry.
    [[nodiscard]] std::vector<std::pair<std::string, Params>> pictures() const;
    /// The particle plist of one entry of "particles".
    [[nodiscard]] PlistValue particleFile(const Params& entry) const;
    void write(OutputTree& out) const;

private:
    void checkArmatures(const Params& entry) const;

    Params effects_;
};

}  // namespace resgen
