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
///
/// When another program holds the store's write lock, the keys cannot go in at once: the
/// commit then waits, its journal on the disk, and is tried again later (`retryWaiting`).
/// Newer commits join the waiting one (the later change of a key or a table wins), so they
/// can never be stored before it, and a journal that has not been carried out is never
/// replaced by one that lacks its changes. Reads see the waiting changes as they see staged ones.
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
    /// The staged or waiting content of the table at `path`; null when it is neither. `removed`
    /// is set when the table is to be deleted.
    [[nodiscard]] const engine::ValueMap* stagedTable(const std::string& path, bool& removed) const;
    /// True when `key` is staged or waiting, with its new value in `value` (null: deleted).
    [[nodiscard]] bool stagedKey(const std::string& key, engine::Value& value) const;
    [[nodiscard]] bool empty() const { return tables_.empty() && keys_.empty(); }
    /// A commit waits in the journal for the store to take its keys.
    [[nodiscard]] bool waiting() const { return hasWaiting_; }

    /// Writes every staged change to the tables in `dir` (the writable directory, ending with a
    /// slash) and to `store`, then forgets them. True when stored, or when journaled to wait for
    /// a store that another program holds. False, with a log line and nothing changed, when it
    /// could not; the store being unavailable is one such case.
    bool apply(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store);
    /// Tries to store the waiting commit now; true when nothing waits any more.
    bool retryWaiting(const std::string& dir, engine::UserDefault& store);
    /// Completes a commit in `dir` that a kill interrupted, then deletes the temporaries that
    /// kills left there. A journal whose keys cannot be stored yet becomes the waiting commit.
    void recover(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store);

    /// What the journal names: renames of temporaries onto their targets, removals, key changes.
    struct Journal {
        std::vector<std::pair<std::string, std::string>> renames;  // temporary name, target name
        std::vector<std::string> removals;
        std::vector<engine::UserDefault::Change> keys;
    };

private:
    struct StagedTable {
        bool removed = false;
        engine::ValueMap table;
    };

    void clear();
    void forgetWaiting();
    /// The waiting journal with `newer` after it; `superseded` gets the temporaries it drops.
    Journal joined(const Journal& newer, std::vector<std::string>& superseded) const;
    /// Takes `journal` as the one waiting, its tables read back from their temporaries in `dir`.
    void waitWith(const std::string& dir, const engine::FileUtils& files, Journal journal);

    std::map<std::string, StagedTable> tables_;  // by absolute path
    std::map<std::string, engine::Value> keys_;

    bool hasWaiting_ = false;
    Journal waiting_;
    std::map<std::string, StagedTable> waitingTables_;  // by absolute path
    std::map<std::string, engine::Value> waitingKeys_;
};
