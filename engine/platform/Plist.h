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
    /// the reason in `error` when given. `out` is left null on failure. Text that XML 1.0 cannot
    /// carry (see serialize) reads as the writer would write it.
    static bool parse(const std::string& xml, Value& out, std::string* error = nullptr);
    /// A complete, well-formed document (XML declaration, DOCTYPE, <plist version="1.0">)
    /// holding `root`; what parse() gives for it equals `root` wherever XML 1.0 can carry it.
    /// Null values, which the format cannot hold, are left out. In strings and keys, each
    /// character XML 1.0 cannot carry (control characters other than tab, newline and carriage
    /// return; U+FFFE, U+FFFF) and each ill-formed UTF-8 sequence becomes U+FFFD, with a log line;
    /// a key so changed that then equals another is left out with its value.
    [[nodiscard]] static std::string serialize(const Value& root);
    /// `text` as a property list holds it (see serialize): the name to look up an entry by
    /// when the key came from outside.
    [[nodiscard]] static std::string carriable(std::string text);
};

}  // namespace engine
