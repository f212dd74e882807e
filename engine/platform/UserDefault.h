#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The player's preferences: typed values under text keys, kept in one SQLite file,
/// preferences.sqlite3 in the writable directory, in WAL mode. Each setter is one committed
/// transaction, so a crash keeps every value that a setter had returned from. The file is opened
/// on first use; when it cannot be opened the getters give their defaults and the setters
/// return false. A value stored under one kind and read as another converts as engine::Value
/// does (an integer read as a string is its decimal text). Main thread only.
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

    /// Nothing to do: each setter has committed already. Kept for callers that flush after setting.
    void flush();
    /// Closes the file; the next call opens it again under the writable directory of that time.
    void close();
    /// The file in use, or the one the next call will open.
    [[nodiscard]] std::string getFilePath() const;

private:
    enum class State { Closed, Open, Unavailable };
    enum class Attempt { Ok, Corrupt, Failed };

    bool ready() const;
    Attempt tryOpen(const std::string& path, std::string& why) const;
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
};

}  // namespace engine
