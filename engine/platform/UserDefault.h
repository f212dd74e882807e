#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The player's preferences: typed values under text keys, kept in one SQLite file,
/// preferences.sqlite3 in the writable directory, in WAL mode. Each setter is one committed
/// transaction, so a crash keeps every value that a setter had returned from. The file is opened
/// on first use. When it cannot be opened (locked, unreadable, no space) the store is
/// unavailable, which is not the same as empty: the getters give their defaults, the setters
/// return false, and later reads try to open it again after a growing pause. A file that is no
/// database is moved aside and a fresh one started (see startedAfresh). Writes never wait for a
/// write lock that another program holds: they fail at once. A value stored under one kind and
/// read as another converts as engine::Value does (an integer read as a string is its decimal
/// text). Main thread only.
class UserDefault {
public:
    UserDefault() = default;
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    [[nodiscard]] bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    [[nodiscard]] int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    [[nodiscard]] std::int64_t getInt64ForKey(const std::string& key, std::int64_t defaultValue = 0) const;
    [[nodiscard]] float getFloatForKey(const std::string& key, float defaultValue = 0.0f) const;
    [[nodiscard]] double getDoubleForKey(const std::string& key, double defaultValue = 0.0) const;
    [[nodiscard]] std::string getStringForKey(const std::string& key, const std::string& defaultValue = {}) const;

    /// Each setter stores and commits at once; false (with a log line) when it could not.
    bool setBoolForKey(const std::string& key, bool value);
    bool setIntegerForKey(const std::string& key, int value);
    bool setInt64ForKey(const std::string& key, std::int64_t value);
    /// Stored as a double; a NaN cannot be stored and reads back as the default.
    bool setFloatForKey(const std::string& key, float value);
    bool setDoubleForKey(const std::string& key, double value);
    bool setStringForKey(const std::string& key, const std::string& value);
    /// Removes the key; true when it is absent afterwards.
    bool deleteValueForKey(const std::string& key);

    /// A key and its new value; a null value deletes the key.
    using Change = std::pair<std::string, Value>;
    /// How a commit of changes ended: stored, refused because another connection holds the
    /// write lock (nothing changed, try again later), or failed otherwise (nothing changed).
    enum class Outcome { Stored, Busy, Failed };
    /// Applies every change in one transaction: all of them or none. Never waits for the write
    /// lock: a store that another program holds answers Busy at once, without a log line.
    Outcome tryCommitChanges(const std::vector<Change>& changes);
    /// As tryCommitChanges; false (with a log line) unless stored.
    bool commitChanges(const std::vector<Change>& changes);
    /// The stored value as it was stored; null when the key is absent or the store unavailable.
    [[nodiscard]] Value getValueForKey(const std::string& key) const;

    /// Open now, or opened by this call (a retry waits for its pause to pass).
    [[nodiscard]] bool isAvailable() const;
    /// Whether a write would be tried now. Like the setters it never reopens an unavailable
    /// store: values read while it was away were defaults, and what was made from them must not
    /// overwrite the real ones.
    [[nodiscard]] bool acceptsWrites() const { return ready(false); }
    /// This run found the file damaged, moved it aside and started an empty store.
    [[nodiscard]] bool startedAfresh() const { return startedAfresh_; }
    /// This run found no store in the file (none there, an empty file, or a database without
    /// the preferences table) and made it: a new player, or a store that was lost.
    [[nodiscard]] bool startedEmpty() const { return startedEmpty_; }
    /// The store is open and holds no key at all.
    [[nodiscard]] bool holdsNoKeys() const;
    /// Folds the write-ahead log into the database file, so that the file alone holds the data
    /// (a backup that copies only it is complete). For going to the background and exiting.
    void checkpoint();

    /// Nothing to do: each setter has committed already. Kept for callers that flush after setting.
    void flush();
    /// Closes the file; the next call opens it again under the writable directory of that time.
    void close();
    /// The file in use, or the one the next call will open.
    [[nodiscard]] std::string getFilePath() const;

private:
    enum class State { Closed, Open, Unavailable };
    enum class Attempt { Ok, Corrupt, Failed };

    /// Opens on first use; an unavailable store is tried again only when `retry` and its pause is over.
    bool ready(bool retry) const;
    Attempt tryOpen(const std::string& path, int busyTimeoutMs, std::string& why) const;
    bool step(sqlite3_stmt* stmt, const char* what, const std::string& key);
    bool exec(const char* sql);
    /// Binds and runs the upsert or the delete of one key.
    bool bindAndStep(const std::string& key, const Value& value);
    void moveAside(const std::string& path) const;
    void closeHandle() const;
    /// The stored value, or null when the key is absent or the store unavailable.
    [[nodiscard]] Value lookup(const std::string& key) const;
    bool store(const std::string& key, const Value& value);

    mutable State state_ = State::Closed;
    mutable std::string path_;
    mutable sqlite3* db_ = nullptr;
    mutable sqlite3_stmt* select_ = nullptr;
    mutable sqlite3_stmt* upsert_ = nullptr;
    mutable sqlite3_stmt* delete_ = nullptr;
    mutable bool startedAfresh_ = false;
    mutable bool startedEmpty_ = false;
    mutable std::chrono::steady_clock::time_point retryAt_{};
    mutable std::chrono::milliseconds retryPause_{0};
    mutable int busyTimeoutMs_ = 0;
};

}  // namespace engine
