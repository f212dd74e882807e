/*
 * Parses a tab-separated table into a two-level map, from key to language code to text, in the
 * constructor, and answers later questions from that map alone. The first line that is neither
 * blank nor a comment gives each column its language code, and each line after it adds one row.
 * Empty cells are not stored, so a lookup treats an empty cell and an absent column alike and
 * falls back to "en". Failures are thrown with the table's path in front.
 */
#include "TextSheet.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace resgen {

namespace {

// Splits and unescapes in one pass, so an escaped tab stays inside its cell while a real one
// starts the next. A backslash that ends the line is kept as it is. The result has at least one
// cell, which lets the caller use front() unchecked.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            cells.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            cells.back() += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

}  // namespace

TextSheet::TextSheet(const std::filesystem::path& path) : path_(path.string()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path_ + ": cannot be read");
    std::vector<std::string> codes;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Binary mode keeps the "\r" of a CRLF line, which would otherwise stick to the last
        // language code or text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> cells = cellsOf(line);
        if (codes.empty()) {
            codes = cells;
            continue;
        }
        const std::string where = path_ + " line " + std::to_string(number);
        if (cells.front().empty()) throw std::runtime_error(where + ": no key");
        auto [row, added] = rows_.try_emplace(cells.front());
        if (!added) throw std::runtime_error(where + ": the key \"" + cells.front() + "\" is there already");
        // Column 0 is the key. A row may be shorter than the header, and cells beyond the header
        // have no language and are dropped.
        for (std::size_t c = 1; c < cells.size() && c < codes.size(); ++c) {
            if (!cells[c].empty()) row->second[codes[c]] = cells[c];
        }
    }
}

std::string TextSheet::text(const std::string& key, const std::string& code) const {
    const auto row = rows_.find(key);
    if (row == rows_.end()) throw std::runtime_error(path_ + ": no text \"" + key + "\"");
    if (auto cell = row->second.find(code); cell != row->second.end()) return cell->second;
    if (auto cell = row->second.find("en"); cell != row->second.end()) return cell->second;
    throw std::runtime_error(path_ + ": \"" + key + "\" has no English text");
}

std::string TextSheet::allTexts() const {
    std::string all;
    for (const auto& [key, texts] : rows_) {
        for (const auto& [code, text] : texts) all += text;
    }
    return all;
}

void TextSheet::resolve(rapidjson::Value& value, rapidjson::Document::AllocatorType& allocator) const {
    // A lone "@" has length 1 and stays an ordinary string.
    if (value.IsString() && value.GetStringLength() > 1 && value.GetString()[0] == '@') {
        const std::string key = value.GetString() + 1;
        const auto row = rows_.find(key);
        if (row == rows_.end()) throw std::runtime_error(path_ + ": no text \"" + key + "\"");
        rapidjson::Value words(rapidjson::kObjectType);
        for (const auto& [code, text] : row->second) {
            words.AddMember(rapidjson::Value(code.c_str(), allocator), rapidjson::Value(text.c_str(), allocator),
                            allocator);
        }
        if (!row->second.count("en")) throw std::runtime_error(path_ + ": \"" + key + "\" has no English text");
        // Assignment moves the object in. It comes after the check for English, so a throw leaves
        // this value untouched, and the new object is not walked again, so a text that itself
        // starts with "@" stays as it is.
        value = words;
    } else if (value.IsArray()) {
        for (auto& element : value.GetArray()) resolve(element, allocator);
    } else if (value.IsObject()) {
        for (auto& member : value.GetObject()) resolve(member.value, allocator);
    }
}

}  // namespace resgen
