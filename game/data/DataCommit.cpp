/*
 * Stores changes to several plist tables and preference keys as one unit. For tables, apply writes
 * each one and its backup to temporary files, then a journal naming the renames, removals and
 * keys, then commits the keys, and only then carries out the file changes and deletes the journal.
 * If the store is busy the journal stays and its content becomes the waiting commit, which lookups
 * consult after the newer staged changes and which retryWaiting or a later apply can finish. A
 * journal left by an interrupted run is taken up by recover.
 */
#include "data/DataCommit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

namespace fs = std::filesystem;

namespace {

using Journal = DataCommit::Journal;
using Outcome = engine::UserDefault::Outcome;

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// The journal is read back from the disk, where anyone may have edited it: it may only name
// files of the writable directory itself.
bool plainName(const std::string& name) {
    // A slash could lead out of the directory, as in "../a.plist"; a NUL would cut the name short
    // at c_str(), so the file touched would not be the one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

engine::Value journalValue(const Journal& journal) {
    engine::ValueMap root;
    engine::ValueVector& renames = root["renames"].asValueVector();
    for (const auto& [from, to] : journal.renames) {
        engine::ValueVector& pair = renames.emplace_back().asValueVector();
        pair.emplace_back(from);
        pair.emplace_back(to);
    }
    engine::ValueVector& removals = root["removals"].asValueVector();
    for (const std::string& name : journal.removals) removals.emplace_back(name);
    engine::ValueVector& keys = root["keys"].asValueVector();
    for (const auto& [key, value] : journal.keys) {
        engine::ValueMap& entry = keys.emplace_back().asValueMap();
        entry["key"] = key;
        if (!value.isNull()) entry["value"] = value;
    }
    return root;
}

// Fills the journal while checking, so after false it may hold part of the entries and must not be
// used.
bool journalFrom(const engine::Value& root, Journal& journal) {
    if (root.getType() != engine::Value::Type::Map) return false;
    const engine::ValueMap& map = root.asValueMap();
    for (const engine::Value& pair : engine::valueAt(map, "renames").asValueVector()) {
        const engine::ValueVector& names = pair.asValueVector();
        if (names.size() != 2 || !plainName(names[0].asString()) || !plainName(names[1].asString())) return false;
        journal.renames.emplace_back(names[0].asString(), names[1].asString());
    }
    for (const engine::Value& name : engine::valueAt(map, "removals").asValueVector()) {
        if (!plainName(name.asString())) return false;
        journal.removals.push_back(name.asString());
    }
    for (const engine::Value& entry : engine::valueAt(map, "keys").asValueVector()) {
        const engine::Value& key = engine::valueAt(entry.asValueMap(), "key");
        if (key.getType() != engine::Value::Type::String) return false;
        journal.keys.emplace_back(key.asString(), engine::valueAt(entry.asValueMap(), "value"));
    }
    return true;
}

// Renames whose temporary is gone were done before; removals of missing files likewise.
void carryOut(const std::string& dir, const Journal& journal) {
    for (const auto& [from, to] : journal.renames) {
        if (!exists(dir + from)) continue;
        if (::rename((dir + from).c_str(), (dir + to).c_str()) != 0) {
            engine::warn("DataCommit: cannot rename '%s' to '%s': %s", from.c_str(), to.c_str(), std::strerror(errno));
        }
    }
    for (const std::string& name : journal.removals) {
        if (::unlink((dir + name).c_str()) != 0 && errno != ENOENT) {
            engine::warn("DataCommit: cannot delete '%s': %s", name.c_str(), std::strerror(errno));
        }
    }
}

void discardTemporaries(const std::string& dir, const Journal& journal) {
    for (const auto& rename : journal.renames) ::unlink((dir + rename.first).c_str());
}

// ".NAME.XXXXXX", as FileUtils names the files it writes before renaming them, for the files
// the game keeps in its writable directory.
bool isTemporary(const std::string& name) {
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
    // For ".Bag.plist.Ab12Cd", 17 characters, the second dot tested is at 17 - 7 = 10 and the
    // target is the 17 - 8 = 9 characters after the first dot, "Bag.plist".
    const std::string target = name.substr(1, name.size() - 8);
    auto endsWith = [&target](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return target.size() > n && target.compare(target.size() - n, n, suffix) == 0;
    };
    return endsWith(".plist") || endsWith(DataCommit::kBackup) || target == DataCommit::kJournal;
}

// Matches the temporaries of a waiting commit too, so it may run only when no journal needs them
// any more: recover leaves without it while a commit waits.
void sweepTemporaries(const std::string& dir) {
    std::error_code ec;
    int removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!isTemporary(name) || !entry.is_regular_file(ec)) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    if (removed > 0) engine::warn("DataCommit: deleted %d unfinished temporary files in '%s'", removed, dir.c_str());
}

bool isBackup(const std::string& name) {
    const std::size_t n = std::strlen(DataCommit::kBackup);
    return name.size() > n && name.compare(name.size() - n, n, DataCommit::kBackup) == 0;
}

}  // namespace

void DataCommit::stageTable(const std::string& path, engine::ValueMap table) { tables_[path] = {false, std::move(table)}; }

void DataCommit::stageRemoval(const std::string& path) { tables_[path] = {true, {}}; }

void DataCommit::stageKey(const std::string& key, engine::Value value) { keys_[key] = std::move(value); }

// Looks at the newest state first: staged, then waiting for the store, else null, which leaves the
// caller to the file on disk. With removed set, the table returned is empty and stands for a
// deleted file. The pointer leads into the maps and ends with its entry, so it must not be kept
// over a clear or an apply.
const engine::ValueMap* DataCommit::stagedTable(const std::string& path, bool& removed) const {
    auto found = tables_.find(path);
    if (found == tables_.end()) {
        found = waitingTables_.find(path);
        if (found == waitingTables_.end()) return nullptr;
    }
    removed = found->second.removed;
    return &found->second.table;
}

// Same order as stagedTable. On false, value is left as it was; a staged null answers true, so it
// differs from a key that was not staged.
bool DataCommit::stagedKey(const std::string& key, engine::Value& value) const {
    auto found = keys_.find(key);
    if (found == keys_.end()) {
        found = waitingKeys_.find(key);
        if (found == waitingKeys_.end()) return false;
    }
    value = found->second;
    return true;
}

// Drops the staged changes alone; a waiting commit is already in the journal and stays.
void DataCommit::clear() {
    tables_.clear();
    keys_.clear();
}

// Clears the memory only; the journal file is the caller's matter, since waitWith calls this while
// the file must stay.
void DataCommit::forgetWaiting() {
    hasWaiting_ = false;
    waiting_ = {};
    waitingTables_.clear();
    waitingKeys_.clear();
}

// Merges the waiting journal with a newer one so that the newer wins per file and per key. If t1
// waits to become A.plist and the newer journal renames t2 to A.plist, or removes A.plist, t1 goes
// to superseded and its rename is dropped. The files in superseded are not deleted here, because
// the journal on disk still names them until the new one has replaced it.
Journal DataCommit::joined(const Journal& newer, std::vector<std::string>& superseded) const {
    std::set<std::string> newTargets;
    for (const auto& rename : newer.renames) newTargets.insert(rename.second);
    const std::set<std::string> newRemovals(newer.removals.begin(), newer.removals.end());
    // Renames are carried out before removals, so a target may stay in only one of the lists.
    Journal out;
    for (const auto& rename : waiting_.renames) {
        if (newTargets.count(rename.second) > 0 || newRemovals.count(rename.second) > 0) {
            superseded.push_back(rename.first);
        } else {
            out.renames.push_back(rename);
        }
    }
    out.renames.insert(out.renames.end(), newer.renames.begin(), newer.renames.end());
    for (const std::string& name : waiting_.removals) {
        // A waiting removal of a file that the newer journal writes must go, or carryOut would
        // delete the new file right after renaming it into place.
        if (newTargets.count(name) == 0 && newRemovals.count(name) == 0) out.removals.push_back(name);
    }
    out.removals.insert(out.removals.end(), newer.removals.begin(), newer.removals.end());
    std::map<std::string, engine::Value> keys(waiting_.keys.begin(), waiting_.keys.end());
    for (const auto& [key, value] : newer.keys) keys[key] = value;
    out.keys.assign(keys.begin(), keys.end());
    return out;
}

void DataCommit::waitWith(const std::string& dir, const engine::FileUtils& files, Journal journal) {
    forgetWaiting();
    for (const auto& [temp, target] : journal.renames) {
        if (isBackup(target)) continue;
        std::string bytes;
        std::string why;
        engine::Value root;
        // A temporary already renamed: its target holds the new table, and reads find it there.
        if (!exists(dir + temp)) continue;
        if (files.readFile(dir + temp, bytes, why) && engine::Plist::parse(bytes, root, &why) &&
            root.getType() == engine::Value::Type::Map) {
            waitingTables_[dir + target] = {false, std::move(root.asValueMap())};
        } else {
            engine::warn("DataCommit: the waiting table '%s' cannot be read (%s)", temp.c_str(), why.c_str());
        }
    }
    for (const std::string& name : journal.removals) {
        if (!isBackup(name)) waitingTables_[dir + name] = {true, {}};
    }
    for (const auto& [key, value] : journal.keys) waitingKeys_[key] = value;
    waiting_ = std::move(journal);
    hasWaiting_ = true;
}

// True when nothing waits or the waiting commit is now stored; on false the commit goes on
// waiting, ready for another try.
bool DataCommit::retryWaiting(const std::string& dir, engine::UserDefault& store) {
    if (!hasWaiting_) return true;
    // The waiting changes were made while the store was open, or read from the journal, never
    // from defaults, so a store that was unavailable may be opened again for them.
    if (!store.isAvailable() || store.tryCommitChanges(waiting_.keys) != Outcome::Stored) return false;
    carryOut(dir, waiting_);
    ::unlink((dir + kJournal).c_str());
    engine::warn("DataCommit: stored the commit that waited for the preferences store (%zu files, %zu keys)",
                 waiting_.renames.size() + waiting_.removals.size(), waiting_.keys.size());
    forgetWaiting();
    sweepTemporaries(dir);
    return true;
}

// Returns false when this batch is dropped and true when it is stored or held in the journal for
// later; the staged maps are empty afterwards in both cases. dir must end in a slash, as names are
// appended directly.
bool DataCommit::apply(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store) {
    if (empty()) return true;
    Journal journal;
    journal.keys.assign(keys_.begin(), keys_.end());
    const std::size_t tableCount = tables_.size();
    const std::size_t keyCount = keys_.size();
    auto refuse = [this, tableCount, keyCount](const char* why) {
        engine::warn("DataCommit: %s; %zu table and %zu key changes are not saved", why, tableCount, keyCount);
        clear();
        return false;
    };
    if (!store.acceptsWrites()) return refuse("the preferences store is unavailable");
    // Keys alone need no journal, as the store takes them in one call. With a commit waiting they
    // must join it, or its older values would later overwrite them.
    if (!hasWaiting_ && tables_.empty()) {
        const Outcome outcome = store.tryCommitChanges(journal.keys);
        if (outcome == Outcome::Stored) {
            clear();
            return true;
        }
        // Any other outcome goes on: the keys are put in a journal to wait, and the table loop
        // finds nothing to do.
        if (outcome == Outcome::Failed) return refuse("the preferences could not be stored");
    }

    for (const auto& [path, staged] : tables_) {
        const std::string name = baseName(path);
        if (path != dir + name) {
            discardTemporaries(dir, journal);
            return refuse("a table outside the writable directory");
        }
        if (staged.removed) {
            journal.removals.push_back(name);
            journal.removals.push_back(name + kBackup);
            continue;
        }
        const std::string bytes = engine::Plist::serialize(engine::Value(staged.table));
        // Not synced one by one: the journal's sync below commits the file system's transaction
        // that holds these new files, and with ordered data (ext4's default) their bytes reach
        // the disk first. A kill needs no sync at all; this is for power cuts.
        const std::string temp = files.writeTemporary(bytes, path, false);
        const std::string backup = temp.empty() ? std::string() : files.writeTemporary(bytes, path + kBackup, false);
        // Recorded before the test below, so that discardTemporaries also finds a table whose
        // backup failed.
        if (!temp.empty()) journal.renames.emplace_back(baseName(temp), name);
        if (!backup.empty()) journal.renames.emplace_back(baseName(backup), name + kBackup);
        if (temp.empty() || backup.empty()) {
            discardTemporaries(dir, journal);
            return refuse("a table could not be written");
        }
    }

    // A waiting commit is never replaced: this one joins it, after it.
    const bool hadWaiting = hasWaiting_;
    std::vector<std::string> superseded;
    const Journal whole = hadWaiting ? joined(journal, superseded) : journal;
    const std::string journalPath = dir + kJournal;
    // The turning point: a stop before this leaves the old files in force and only strays to
    // sweep, a stop after it is taken up by recover. If the write fails, only this batch's
    // temporaries go and an earlier waiting commit keeps its own.
    if (!files.writeDataToFile(engine::Plist::serialize(journalValue(whole)), journalPath)) {
        discardTemporaries(dir, journal);
        return refuse("the journal could not be written");
    }
    // Only now, with the new journal in place, does nothing name these files any more.
    for (const std::string& temp : superseded) ::unlink((dir + temp).c_str());
    for (auto& [path, staged] : tables_) waitingTables_[path] = std::move(staged);
    for (auto& [key, value] : keys_) waitingKeys_[key] = std::move(value);
    waiting_ = whole;
    hasWaiting_ = true;
    clear();

    // Keys first: they are the step that can fail (a busy store), and until they are in, the
    // journal can still be thrown away or kept waiting.
    const Outcome outcome = store.tryCommitChanges(waiting_.keys);
    // If the process stops before the unlink, recover stores the same keys again and skips the
    // renames already done.
    if (outcome == Outcome::Stored) {
        carryOut(dir, waiting_);
        ::unlink(journalPath.c_str());
        forgetWaiting();
        return true;
    }
    // Undone only if nothing waited before: the joined journal also holds earlier changes that
    // were already accepted, so then the whole of it goes on waiting, this batch included.
    if (outcome == Outcome::Failed && !hadWaiting) {
        ::unlink(journalPath.c_str());
        // After the journal, not before: a journal left without its temporaries would make recover
        // store the keys without the tables.
        discardTemporaries(dir, waiting_);
        forgetWaiting();
        engine::warn("DataCommit: the preferences could not be stored; %zu table and %zu key changes are not saved",
                     tableCount, keyCount);
        return false;
    }
    if (!hadWaiting) {
        engine::warn("DataCommit: the preferences store is held by another program; the changes wait in '%s' and are "
                     "stored once it is free",
                     journalPath.c_str());
    }
    return true;
}

void DataCommit::recover(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store) {
    forgetWaiting();
    const std::string journalPath = dir + kJournal;
    if (exists(journalPath)) {
        std::string bytes;
        std::string why;
        engine::Value root;
        Journal journal;
        if (!files.readFile(journalPath, bytes, why) || !engine::Plist::parse(bytes, root, &why) ||
            !journalFrom(root, journal)) {
            // Never written this way by a commit (the journal appears whole, by a rename): keep
            // it for a look, and forget the commit, whose temporaries go below.
            const std::string aside = journalPath + ".corrupt";
            ::rename(journalPath.c_str(), aside.c_str());
            // why is empty when the file was read and parsed but journalFrom refused its content.
            engine::warn("DataCommit: the journal '%s' cannot be read (%s); moved to '%s'", journalPath.c_str(),
                         why.empty() ? "not a journal" : why.c_str(), aside.c_str());
        } else if (store.tryCommitChanges(journal.keys) != Outcome::Stored) {
            engine::warn("DataCommit: an interrupted commit waits in '%s': the preferences store cannot take it now",
                         journalPath.c_str());
            // Any outcome but Stored waits here, a failure too; the return skips the sweep, which
            // would delete the temporaries the journal names.
            waitWith(dir, files, std::move(journal));
            return;
        } else {
            carryOut(dir, journal);
            ::unlink(journalPath.c_str());
            engine::warn("DataCommit: completed a commit that was interrupted (%zu files, %zu keys)",
                         journal.renames.size() + journal.removals.size(), journal.keys.size());
        }
    }
    sweepTemporaries(dir);
}
