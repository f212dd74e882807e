/*
 * Flattens the stored state of a game into a sorted map of text, so two moments can be compared
 * key by key. storeSnapshot fills the map from the preferences database and the property lists;
 * storeDifferences takes two such maps and needs no access to the disk.
 */
#include "support/StoreSnapshot.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

void addPreferences(const std::filesystem::path& file, std::map<std::string, std::string>& out) {
    sqlite3* db = nullptr;
    // Read-only mode does not create a missing database; that case gives the single entry "pref:"
    // instead.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        out["pref:"] = "unreadable";
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* rows = nullptr;
    // quote() turns text, blobs and NULL into printable SQL literals. When the query cannot be
    // prepared, no preference entries are added.
    if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM preferences", -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const auto text = [rows](int column) {
                const unsigned char* t = sqlite3_column_text(rows, column);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            out["pref:" + text(0)] = text(1) + " " + text(2);
        }
    }
    // Statements must be finalized before the connection closes; a null statement is accepted.
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

}  // namespace

std::map<std::string, std::string> storeSnapshot(const std::filesystem::path& writableDir) {
    std::map<std::string, std::string> out;
    addPreferences(writableDir / "preferences.sqlite3", out);
    for (const auto& entry : std::filesystem::directory_iterator(writableDir)) {
        // Only the top level of the directory is visited, not its subfolders.
        if (entry.path().extension() != ".plist") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out["file:" + entry.path().filename().string()] = bytes.str();
    }
    return out;
}

std::string storeDifferences(const std::map<std::string, std::string>& before,
                             const std::map<std::string, std::string>& after, const std::set<std::string>& ignored) {
    auto value = [](const std::map<std::string, std::string>& m, const std::string& key) {
        const auto found = m.find(key);
        // A key absent before and "integer 0" after both read as "0", so no line is written.
        if (found == m.end() || found->second == "integer 0" || found->second == "double 0.0") return std::string("0");
        return found->second;
    };
    std::set<std::string> keys;
    for (const auto& entry : before) keys.insert(entry.first);
    for (const auto& entry : after) keys.insert(entry.first);
    std::string out;
    // Whole values are compared and only the printed text is cut, so a reported pair can look
    // alike in its first 80 characters.
    for (const std::string& key : keys)
        if (!ignored.count(key) && value(before, key) != value(after, key))
            out += key + ": " + value(before, key).substr(0, 80) + " -> " + value(after, key).substr(0, 80) + "\n";
    return out;
}

}  // namespace testing_support
