/*
 * Looks texts up by key and language in a table parsed from a tab-separated resource, and puts
 * values into their placeholders. Lookups first make sure the table matches the file the resource
 * name now resolves to, then go through an index from key to row position. Parsing drops
 * translations whose placeholder count differs from the English one, so a lookup falls back to
 * English for them just as for missing ones. The set of warnings already given belongs to the
 * loaded table and is cleared with it.
 */
#include "ui/TextTable.h"

#include <cstring>
#include <string_view>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"

namespace {

constexpr const char* kTableFile = "res/texts.tsv";

// Empty parts are kept, since cells are found by position: "a", two tabs, "b" gives "a", "" and
// "b". The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// A cell keeps its line breaks and tabs as \n and \t, so that one text stays one line.
std::string unescaped(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        // A backslash that ends the cell has nothing to escape and stays.
        if (cell[i] != '\\' || i + 1 == cell.size()) {
            out += cell[i];
            continue;
        }
        // Takes the escaped character along with its backslash, so two backslashes followed by n
        // give one backslash and an n, not a line break. Other escaped characters just lose their
        // backslash.
        const char next = cell[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

// Length of the placeholder at `at` (just past its '%'), 0 when none starts there.
std::size_t placeholderAt(const std::string& pattern, std::size_t at) {
    // Widths and precisions are not recognised, so "%2d" is no placeholder. What follows a form
    // does not matter: "%days" is %d and then "ays".
    for (const char* form : {"lld", "ld", "d", "s"}) {
        if (pattern.compare(at, std::strlen(form), form) == 0) return std::strlen(form);
    }
    return 0;
}

int languageOfCode(std::string_view code) {
    for (int i = 0; i < TextTable::kLanguageCount; ++i)
        if (code == TextTable::kLanguageCodes[i]) return i;
    return -1;
}

}  // namespace

TextTable* TextTable::getInstance() {
    static TextTable* instance = new TextTable();
    return instance;
}

std::string TextTable::fill(const std::string& pattern, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const std::size_t length = placeholderAt(pattern, i + 1);
        // Copies just the '%'; the letters after it follow as ordinary characters. So "%d/%d" with
        // the single value "30" becomes "30/%d".
        if (length == 0 || next == values.size()) {
            out += '%';
            continue;
        }
        // The value goes straight to the output and is not scanned, so a '%' inside it stays as it
        // is.
        out += values[next++];
        // Stops on the placeholder's last letter; the loop's ++i then steps past it.
        i += length;
    }
    return out;
}

// Steps through the pattern as fill does, so the result is the number of values fill can use;
// "%%d" counts as none.
int TextTable::placeholderCount(const std::string& pattern) {
    int count = 0;
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (pattern[i + 1] == '%') {
            ++i;
        } else if (const std::size_t length = placeholderAt(pattern, i + 1)) {
            ++count;
            i += length;
        }
    }
    return count;
}

void TextTable::load() {
    const engine::FileUtils& files = engine::Director::getInstance()->getFileUtils();
    const std::string path = files.fullPathForFilename(kTableFile);
    // Runs before every lookup, so an unchanged path must return early. A different path, as after
    // a change of search paths, replaces the whole table and makes earlier Row pointers invalid.
    if (loadedFrom_ && *loadedFrom_ == path) return;
    rows_.clear();
    index_.clear();
    warned_.clear();
    // Set before reading, so a failed read is neither repeated nor logged again until the path
    // changes.
    loadedFrom_ = path;
    std::string bytes;
    std::string why;
    if (path.empty() || !files.readFile(path, bytes, why)) {
        engine::warn("texts: %s cannot be read (%s); texts show as their keys", kTableFile,
                     path.empty() ? "not found" : why.c_str());
        return;
    }
    parse(bytes, path);
}

void TextTable::parse(const std::string& bytes, const std::string& path) {
    // Column of each language; -1 for a language the header lacks.
    int columnOf[kLanguageCount];
    bool haveHeader = false;
    int lineNumber = 0;
    for (std::string_view line : split(bytes, '\n')) {
        ++lineNumber;
        // With CRLF line ends the '\r' would otherwise stick to the last cell, and the last
        // language code of the header would not be recognised.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> cells = split(line, '\t');
        if (!haveHeader) {
            haveHeader = true;
            for (int& column : columnOf) column = -1;
            // Column 0 holds the key, so a language's column is at least 1. Unknown codes are
            // ignored; of a repeated code the last column counts.
            for (std::size_t c = 1; c < cells.size(); ++c) {
                const int language = languageOfCode(cells[c]);
                if (language >= 0) columnOf[language] = static_cast<int>(c);
            }
            continue;
        }
        Row row;
        row.key = std::string(cells.front());
        if (index_.count(row.key)) {
            engine::warn("texts: %s line %d repeats the key \"%s\"; the first one is kept", path.c_str(),
                         lineNumber, row.key.c_str());
            continue;
        }
        for (int language = 0; language < kLanguageCount; ++language) {
            const int column = columnOf[language];
            // A row may be shorter than the header; the texts it lacks stay empty.
            if (column > 0 && static_cast<std::size_t>(column) < cells.size())
                row.texts[language] = unescaped(cells[static_cast<std::size_t>(column)]);
        }
        // Numbers are put into the texts in order: a translation with other placeholders than
        // the English text would put them in the wrong places.
        const int expected = placeholderCount(row.texts[kEnglish]);
        for (int language = 0; language < kLanguageCount; ++language) {
            std::string& text = row.texts[language];
            if (text.empty() || placeholderCount(text) == expected) continue;
            engine::warn("texts: \"%s\" in %s has %d placeholders where English has %d; English is shown",
                         row.key.c_str(), kLanguageCodes[language], placeholderCount(text), expected);
            text.clear();
        }
        // The position the row is about to take. Positions stay valid when rows_ grows, where
        // pointers would not.
        index_.emplace(row.key, rows_.size());
        rows_.push_back(std::move(row));
    }
}

const TextTable::Row* TextTable::find(const std::string& key) {
    load();
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &rows_[it->second];
}

std::string TextTable::text(const std::string& key, int language) {
    const Row* row = find(key);
    if (!row) {
        // -1 stands for "key not in the table"; the pairs below hold the requested language, so
        // each language of a text gets its own log line.
        if (warned_.emplace(key, -1).second) engine::warn("texts: no text \"%s\"", key.c_str());
        return key;
    }
    if (language >= 0 && language < kLanguageCount && !row->texts[language].empty()) return row->texts[language];
    if (warned_.emplace(key, language).second)
        engine::warn("texts: \"%s\" has no text in language %d; English is shown", key.c_str(), language);
    // The key is the last resort when English is empty as well.
    return row->texts[kEnglish].empty() ? key : row->texts[kEnglish];
}

// Asks for the language on each call; as rows hold all languages, a switch needs no reload.
std::string TextTable::text(const std::string& key) { return text(key, DataHandle::getInstance()->getLanguageIndex()); }

std::vector<std::string> TextTable::keys() {
    load();
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const Row& row : rows_) out.push_back(row.key);
    return out;
}

// Logs nothing about a missing entry. A translation dropped for its placeholder count also comes
// back empty.
std::string TextTable::entry(const std::string& key, int language) {
    const Row* row = find(key);
    if (!row || language < 0 || language >= kLanguageCount) return {};
    return row->texts[language];
}
