/*
 * Holds a SQLite lock by keeping a transaction open on its own connection; rolling back and
 * closing that connection gives it up.
 */
#include "support/StoreLocker.h"

#include <sqlite3.h>

namespace testing_support {

StoreLocker::StoreLocker(const std::string& database, Mode mode) {
    if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) return;
    const char* sql = mode == Mode::Exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    locked_ = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

StoreLocker::~StoreLocker() { release(); }

void StoreLocker::release() {
    if (!db_) return;
    if (locked_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    // The cleared handle turns a second call, such as the destructor's, into a no-op.
    db_ = nullptr;
    locked_ = false;
}

}  // namespace testing_support
