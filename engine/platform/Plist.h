#pragma once

#include <string>

#include "engine/base/Value.h"

namespace engine {

/// Reader and writer of XML property lists (Apple's plist 1.0 format) in terms of engine::Value.
/// dict, array, string, integer, real, true and false map onto the Value types; date and data
/// read as their text; elements of other kinds are skipped.
class Plist {
public:
    /// Parses `xml` into `out`; false when the text is not a well-formed property list, with
    /// the reason in `error` when given. `out` is left null on failure.
    static bool parse(const std::string& xml, Value& out, std::string* error = nullptr);
    /// A complete document (XML declaration, DOCTYPE, <plist version="1.0">) holding `root`.
    /// Null values, which the format cannot hold, are left out. Control characters other than
    /// tab, newline and carriage return go out as character references, which parse() accepts
    /// but strict XML 1.0 readers refuse.
    [[nodiscard]] static std::string serialize(const Value& root);
};

}  // namespace engine
