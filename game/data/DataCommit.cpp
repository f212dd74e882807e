/*
 * Stores a batch of table and key changes as one unit, using a redo journal in the writable
 * directory. Staging calls collect the changes in two maps; apply turns them into temporary files
 * and a Journal of base names, writes that journal, commits the keys, carries out the renames and
 * removals and then deletes the journal. recover reads a leftover journal back, goes through the
 * same key and file steps and sweeps stray temporaries. The order matters: the journal must be on
 * disk before the keys go in, and must outlive the file steps it describes.
 */
#include "data/DataCommit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

namespace fs = std::filesystem;

namespace {

struct Journal {
    std::vector<std::pair<std::string, std::string>> renames;  // temporary name, target name
    std::vector<std::string> removals;
    std::vector<engine::UserDefault::Change> keys;
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string baseName(const std::string& path) { return fs::path(path).filename().string(); }

// The journal is read back from the disk, where anyone may have edited it: it may only name
// files of the writable directory itself.
bool plainName(const std::string& name) {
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
        // A deletion is written as an entry without "value"; journalFrom looks the missing field
        // up as null, which again means deletion.
        if (!value.isNull()) entry["value"] = value;
    }
    return root;
}

// On false the journal may already hold the entries read so far, so the caller must drop it rather
// than carry it out.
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
    // Nine is the shortest match: a dot, one character of target name, a dot and six more
    // characters. In ".Backpack.plist.a1B2c3", 22 characters long, the second checked dot is at
    // index 15 and the 14 characters between are "Backpack.plist".
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
    const std::string target = name.substr(1, name.size() - 8);
    auto endsWith = [&target](const char* suffix) {
        const std::size_t n = std::strlen(suffix);
        return target.size() > n && target.compare(target.size() - n, n, suffix) == 0;
    };
    return endsWith(".plist") || endsWith(DataCommit::kBackup) || target == DataCommit::kJournal;
}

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

}  // namespace

// Tables and removals share one map by path, so the last call for a path wins: a table staged
// after its removal is written, not deleted.
void DataCommit::stageTable(const std::string& path, engine::ValueMap table) { tables_[path] = {false, std::move(table)}; }

void DataCommit::stageRemoval(const std::string& path) { tables_[path] = {true, {}}; }

void DataCommit::stageKey(const std::string& key, engine::Value value) { keys_[key] = std::move(value); }

// The pointer leads into tables_: staging the same path again changes what it shows, and applying
// the commit leaves it dangling. A staged removal also gives a pointer, to an empty table, so
// callers must look at `removed`, which stays untouched when nothing is staged.
const engine::ValueMap* DataCommit::stagedTable(const std::string& path, bool& removed) const {
    auto found = tables_.find(path);
    if (found == tables_.end()) return nullptr;
    removed = found->second.removed;
    return &found->second.table;
}

bool DataCommit::stagedKey(const std::string& key, engine::Value& value) const {
    auto found = keys_.find(key);
    if (found == keys_.end()) return false;
    value = found->second;
    return true;
}

void DataCommit::clear() {
    tables_.clear();
    keys_.clear();
}

bool DataCommit::apply(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store) {
    if (empty()) return true;
    Journal journal;
    journal.keys.assign(keys_.begin(), keys_.end());
    // A refusal drops the staged changes, so a caller that wants to retry must stage them again.
    // The counts are logged before clear empties the maps.
    auto refuse = [this](const char* why) {
        engine::warn("DataCommit: %s; %zu table and %zu key changes are not saved", why, tables_.size(), keys_.size());
        clear();
        return false;
    };
    if (!store.acceptsWrites()) return refuse("the preferences store is unavailable");
    // With keys alone there is no file step to tie them to, so the store's own commit is enough
    // and no journal is written.
    if (tables_.empty()) {
        if (!store.commitChanges(journal.keys)) return refuse("the preferences could not be stored");
        clear();
        return true;
    }

    for (const auto& [path, staged] : tables_) {
        const std::string name = baseName(path);
        // The journal holds base names, so the path must be exactly the directory plus one name.
        // With dir "/w/", the path "/w/sub/T.plist" gives the name "T.plist" and is refused, since
        // "/w/T.plist" differs.
        if (path != dir + name) {
            discardTemporaries(dir, journal);
            return refuse("a table outside the writable directory");
        }
        if (staged.removed) {
            journal.removals.push_back(name);
            // A backup left behind would hold the contents from before the removal, and
            // restoreTable could later bring them back in place of a newer table that got damaged.
            journal.removals.push_back(name + kBackup);
            continue;
        }
        const std::string bytes = engine::Plist::serialize(engine::Value(staged.table));
        // Not synced one by one: the journal's sync below commits the file system's transaction
        // that holds these new files, and with ordered data (ext4's default) their bytes reach
        // the disk first. A kill needs no sync at all; this is for power cuts.
        const std::string temp = files.writeTemporary(bytes, path, false);
        // The backup gets the same new bytes as the table, not the previous version.
        const std::string backup = temp.empty() ? std::string() : files.writeTemporary(bytes, path + kBackup, false);
        // Whatever was written is recorded before the failure check, so that discardTemporaries
        // also finds a table's temporary when its backup failed.
        if (!temp.empty()) journal.renames.emplace_back(baseName(temp), name);
        if (!backup.empty()) journal.renames.emplace_back(baseName(backup), name + kBackup);
        if (temp.empty() || backup.empty()) {
            discardTemporaries(dir, journal);
            return refuse("a table could not be written");
        }
    }

    const std::string journalPath = dir + kJournal;
    // This is the turning point: a kill before it leaves just temporaries for recover to sweep, a
    // kill after it leaves a journal for recover to complete.
    if (!files.writeDataToFile(engine::Plist::serialize(journalValue(journal)), journalPath)) {
        discardTemporaries(dir, journal);
        return refuse("the journal could not be written");
    }
    // Keys first: they are the step that can fail (a busy store), and until they are in, the
    // journal and the temporaries can still be thrown away.
    if (!store.commitChanges(journal.keys)) {
        ::unlink(journalPath.c_str());
        // The journal has to be deleted before these. If a kill left it behind with the
        // temporaries already gone, recover would store the keys and skip the renames, which is
        // half a commit.
        discardTemporaries(dir, journal);
        return refuse("the preferences could not be stored");
    }
    carryOut(dir, journal);
    ::unlink(journalPath.c_str());
    clear();
    return true;
}

// The keys are committed again even when the kill came after they were stored. The journal holds
// final values, not differences, so the result is the same.
void DataCommit::recover(const std::string& dir, const engine::FileUtils& files, engine::UserDefault& store) {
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
            engine::warn("DataCommit: the journal '%s' cannot be read (%s); moved to '%s'", journalPath.c_str(),
                         why.empty() ? "not a journal" : why.c_str(), aside.c_str());
        } else if (!store.commitChanges(journal.keys)) {
            engine::warn("DataCommit: an interrupted commit waits in '%s': the preferences store cannot take it now",
                         journalPath.c_str());
            // Returns before the sweep, because the waiting journal still needs its temporaries
            // for the renames.
            return;
        } else {
            carryOut(dir, journal);
            ::unlink(journalPath.c_str());
            // A written table counts as two files here, itself and its backup, and so does a
            // removed one.
            engine::warn("DataCommit: completed a commit that was interrupted (%zu files, %zu keys)",
                         journal.renames.size() + journal.removals.size(), journal.keys.size());
        }
    }
    sweepTemporaries(dir);
}
