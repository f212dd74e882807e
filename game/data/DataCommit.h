#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/platform/UserDefault.h"

namespace engine {
class FileUtils;
}

/// The changes of one commit of the player's state: whole tables of the writable directory (new
/// contents, or removal) and preferences keys (new values, or deletion). `apply` makes them
/// durable as one unit, so that a kill at any instant leaves all of them or none.
///
/// Each new table is written beside its target, with a second copy for its last good copy
/// (NAME.bak); then a journal naming every rename, removal and key change; then the keys are
/// committed, the files renamed into place and the journal deleted. A journal found at start
/// (`recover`) is carried out again: every step can be repeated.
class DataCommit {
public:
    /// The journal's name in the writable directory.
    static constexpr const char* kJournal = "commit.journal";
    /// Suffix of a table's last good copy.
    static constexpr const char* kBackup = ".bak";

    void stageTable(const std::string& path, engine::ValueMap table);
    void stageRemoval(const std::string& path);
    /// A null value deletes the key.
    void stageKey(const std::string& key, engine::Value value);
    /// The staged content of the table at `path`; null when it is not staged. `removed` is set
    /// when the table is to be deleted.
    [[nodiscard]] const engine::ValueMap* stagedTable(const std::string& path, bool& removed) const;
    /// True when `key` is staged, with its new value in `value` (null: deleted).
    [[nodiscard]] bool stagedKey(const std::string& key, engine::Value& value) const;
    [[nodiscard]] bool empty() const { return tables_.empty() && keys_.empty(); }

    /// Writes every staged change to the tables in `dir` (the writable directory, ending with a
    /// slash) and to `store`, then forgets them. False, with a log line and nothing changed,
    /// when it could not; the store being unavailable is one such case.
    bool apply(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store);
    /// Completes a commit in `dir` that a kill interrupted, then deletes the temporaries that
    /// kills left there. A journal whose keys cannot be stored yet is kept for the next start.
    static void recover(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store);

private:
    struct StagedTable {
        bool removed = false;
        engine::ValueMap table;
    };

    void clear();

    std::map<std::string, StagedTable> tables_;  // by absolute path
    std::map<std::string, engine::Value> keys_;
};
