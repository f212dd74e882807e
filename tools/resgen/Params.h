#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Color.h"

namespace resgen {

/// One display language: its code in the manifest's word tables and its picture folder.
struct Language {
    std::string code;    ///< "zh", "en", ...
    std::string folder;  ///< folder under res/, ending in "/"
};

/// Read access to one JSON object of the manifest, with defaults for absent members. A member of
/// the wrong type is a fault of the manifest and throws std::runtime_error naming it.
class Params {
public:
    explicit Params(const rapidjson::Value& object, std::string where);

    [[nodiscard]] bool has(const char* key) const;
    [[nodiscard]] std::string string(const char* key, const std::string& fallback = {}) const;
    [[nodiscard]] double number(const char* key, double fallback = 0) const;
    [[nodiscard]] bool flag(const char* key, bool fallback = false) const;
    [[nodiscard]] Rgba color(const char* key, Rgba fallback = {}) const;
    [[nodiscard]] std::vector<double> numbers(const char* key) const;
    /// Words for `language`: a plain string serves every language; an object holds one string
    /// per language code, with "en" for languages it lacks. A null language takes "en".
    [[nodiscard]] std::string text(const char* key, const Language* language) const;
    /// A nested object; throws when absent.
    [[nodiscard]] Params child(const char* key) const;
    /// Each element of an array of objects; empty when absent.
    [[nodiscard]] std::vector<Params> children(const char* key) const;
    [[nodiscard]] const rapidjson::Value& raw() const { return *object_; }
    [[nodiscard]] const std::string& where() const { return where_; }

    /// Throws std::runtime_error with `message` prefixed by where this object sits.
    [[noreturn]] void fail(const std::string& message) const;

private:
    const rapidjson::Value* member(const char* key) const;

    const rapidjson::Value* object_;
    std::string where_;
};

/// Parses a whole JSON file; throws std::runtime_error with the offset of a syntax error.
rapidjson::Document loadJsonFile(const std::string& path);

}  // namespace resgen
