#pragma once

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// The game's texts, from the resource "res/texts.tsv": one line per text, its key and then one
/// column per language, under a header line naming the columns ("key", then language codes).
/// Read once and kept; main thread only.
class TextTable {
public:
    /// Language codes by language index, the order of Language.plist's "LanguageArr".
    static constexpr const char* kLanguageCodes[] = {"zh", "en", "de", "ru", "fr", "pt", "es"};
    static constexpr int kLanguageCount = 7;
    static constexpr int kEnglish = 1;

    static TextTable* getInstance();

    /// The text `key` in the language of index `language` (0 Chinese, 1 English, 2 German, 3
    /// Russian, 4 French, 5 Portuguese, 6 Spanish). An entry the language lacks, or an index
    /// outside the list, gives the English text, logged once per text; a key the table lacks
    /// gives the key itself, logged once.
    std::string text(const std::string& key, int language);
    /// The same in the current language (DataHandle's getLanguageIndex).
    std::string text(const std::string& key);
    /// `pattern` with its placeholders (%d, %ld, %lld, %s), in order, replaced by `values`
    /// and "%%" by "%"; a placeholder without a value stays as it is.
    static std::string fill(const std::string& pattern, const std::vector<std::string>& values);
    /// Number of placeholders in `pattern`.
    static int placeholderCount(const std::string& pattern);

    /// Every key, in the table's order.
    [[nodiscard]] std::vector<std::string> keys();
    /// The table's own entry, without falling back: empty when the language has none.
    [[nodiscard]] std::string entry(const std::string& key, int language);

private:
    struct Row {
        std::string key;
        std::string texts[kLanguageCount];
    };

    void load();
    void parse(const std::string& bytes, const std::string& path);
    [[nodiscard]] const Row* find(const std::string& key);

    /// The file the rows come from ("" when none was found); unset before the first read.
    std::optional<std::string> loadedFrom_;
    std::vector<Row> rows_;
    std::unordered_map<std::string, std::size_t> index_;
    std::set<std::pair<std::string, int>> warned_;
};
