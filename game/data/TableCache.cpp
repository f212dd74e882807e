/*
 * Keeps up to 16 parsed property lists in memory, keyed by path, and checks an entry against its
 * file whenever it is read. A read fetches the file's bytes and parses them only when they differ
 * from the bytes kept, while a write keeps the new bytes and leaves the parsing to the next read.
 * Both go through slot, which finds or makes the entry and stamps it from a use counter.
 */
#include "data/TableCache.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

namespace {

// The game has seven tables; tests and benchmarks make many writable directories in one process.
constexpr std::size_t kMaxEntries = 16;

}  // namespace

// At the limit the entry with the lowest stamp is dropped before the new one is added, so a 17th
// path displaces the least recently used and never itself.
TableCache::Entry& TableCache::slot(const std::string& path) {
    auto found = entries_.find(path);
    if (found == entries_.end()) {
        if (entries_.size() >= kMaxEntries) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            }
            entries_.erase(oldest);
        }
        found = entries_.emplace(path, Entry()).first;
    }
    found->second.lastUse = ++uses_;
    return found->second;
}

const engine::ValueMap& TableCache::read(const std::string& path, bool* readable) {
    Entry& entry = slot(path);
    std::string bytes;
    std::string why;
    if (!engine::Director::getInstance()->getFileUtils().readFile(path, bytes, why,
                                                                  engine::FileUtils::kMaxPropertyListBytes)) {
        engine::warn("TableCache: cannot read property list '%s': %s", path.c_str(), why.c_str());
        // Forgets the kept bytes and parse, so the file is parsed again once it can be read; only
        // the stamp survives.
        entry = Entry{{}, false, false, {}, {}, entry.lastUse};
        if (readable) *readable = false;
        return entry.table;
    }
    if (!entry.parsed || bytes != entry.bytes) {
        entry.bytes = std::move(bytes);
        entry.parsed = true;
        engine::Value root;
        entry.why.clear();
        if (!engine::Plist::parse(entry.bytes, root, &entry.why)) {
            entry.readable = false;
        } else if (root.getType() != engine::Value::Type::Map) {
            entry.readable = false;
            entry.why = "its root is not a dictionary";
        } else {
            entry.readable = true;
        }
        entry.table = std::move(root.asValueMap());
    }
    // Logged on every read, as a read without the cache would.
    if (!entry.readable) engine::warn("TableCache: malformed property list '%s': %s", path.c_str(), entry.why.c_str());
    if (readable) *readable = entry.readable;
    return entry.table;
}

bool TableCache::write(const std::string& path, const engine::ValueMap& table) {
    // Serialized before slot runs: `table` may be the reference that read returned, and slot can
    // erase the entry holding it.
    std::string bytes = engine::Plist::serialize(engine::Value(table));
    Entry& entry = slot(path);
    if (!engine::Director::getInstance()->getFileUtils().writeDataToFile(bytes, path)) {
        entry = Entry{{}, false, false, {}, {}, entry.lastUse};
        return false;
    }
    // Parsed again on the next read: the file, not `table`, is what the next read must see
    // (null values, for one, are not written).
    entry = Entry{std::move(bytes), false, false, {}, {}, entry.lastUse};
    return true;
}
