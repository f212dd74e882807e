#pragma once

#include <string>

struct sqlite3;

namespace testing_support {

/// Another holder of the preferences database, as a second program would be: in exclusive
/// locking mode nobody else may read or write it; with a plain write lock others read but
/// cannot write. Held from construction until release or destruction. SQLite's locks are
/// file locks, so a player started meanwhile meets them as well.
class StoreLocker {
public:
    enum class Mode { Exclusive, WriteLock };

    StoreLocker(const std::string& database, Mode mode);
    ~StoreLocker();
    StoreLocker(const StoreLocker&) = delete;
    StoreLocker& operator=(const StoreLocker&) = delete;

    /// The lock is held.
    [[nodiscard]] bool locked() const { return locked_; }
    void release();

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

}  // namespace testing_support
