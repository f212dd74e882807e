#pragma once

#include <string>
#include <vector>

#include "engine/scene/ArmatureData.h"

namespace engine {

/// Reader of armature description files: a JSON document of our own schema (assets/README.md,
/// "Armature files") holding one or more armatures.
class ArmatureDataReader {
public:
    /// Parses `json` into `out`; false with the reason (and where it was found) in `error` when the
    /// text is not valid JSON or breaks the schema, `out` then left empty. Picture names are taken
    /// relative to `folder`.
    static bool read(const std::string& json, const std::string& folder, std::vector<ArmatureData>& out,
                     std::string& error);
};

}  // namespace engine
