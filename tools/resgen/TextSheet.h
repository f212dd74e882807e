#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <rapidjson/document.h>

namespace resgen {

/// The game's text table (assets/texts.tsv): a header line "key", then language codes, and one
/// tab-separated line per text; "#" lines are comments, \n \t \\ escapes inside a cell.
class TextSheet {
public:
    /// Reads the table; throws std::runtime_error on a line without a key or a repeated key.
    explicit TextSheet(const std::filesystem::path& path);

    /// The text `key` in the language `code`, or its English text when that cell is empty;
    /// throws when the key is missing or has no English text.
    [[nodiscard]] std::string text(const std::string& key, const std::string& code) const;
    /// Replaces every string of `value` that starts with "@" by an object of the texts of the
    /// key after the "@", by language code (the form of a manifest's word member).
    void resolve(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator) const;
    /// Every text of every language, one after the other (UTF-8).
    [[nodiscard]] std::string allTexts() const;

private:
    std::string path_;
    std::map<std::string, std::map<std::string, std::string>> rows_;
};

}  // namespace resgen
