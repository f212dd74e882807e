#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/base/Value.h"

/// Property-list tables of the writable directory, read whole from their file on every call.
/// The file stays the only truth: the parse of the bytes last seen is reused only while the
/// file holds exactly those bytes, so a changed file is always parsed afresh.
class TableCache {
public:
    /// The root dictionary of the property list at `path` (absolute); empty, with a log line,
    /// when the file is missing, malformed, truncated or larger than the engine's bound for
    /// property lists, or its root is not a dictionary, and then `readable` is set false. Valid until the next call on this cache.
    const engine::ValueMap& read(const std::string& path, bool* readable = nullptr);
    /// Writes `table` to `path` atomically as an XML property list; false when it failed.
    bool write(const std::string& path, const engine::ValueMap& table);

private:
    struct Entry {
        std::string bytes;
        bool parsed = false;
        bool readable = false;
        std::string why;
        engine::ValueMap table;
        std::uint64_t lastUse = 0;
    };

    Entry& slot(const std::string& path);

    std::map<std::string, Entry> entries_;
    std::uint64_t uses_ = 0;
};
