#pragma once

#include "OutputTree.h"
#include "Params.h"

namespace resgen {

/// The particle and armature description files of the game, written from the "effects" part of
/// the art manifest.
class EffectFiles {
public:
    explicit EffectFiles(const Params& effects) : effects_(effects) {}
    void write(OutputTree& out) const;

private:
    Params effects_;
};

}  // namespace resgen
