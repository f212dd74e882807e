/*
 * Keeps typed settings as rows of one SQLite table, each with a key, the name of its type and the
 * value. The database opens on first use: ready() calls tryOpen(), has a damaged file moved aside,
 * and after a failure spaces out further attempts. Getters go through lookup(), which answers null
 * when there is nothing to give, so the caller's default applies. Setters and batches meet in
 * bindAndStep(), either as single statements or inside one transaction. The connection, its three
 * prepared statements and the open state are shared by const and non-const methods alike, and
 * close() returns the object to its unopened state.
 */
#include "engine/platform/UserDefault.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kFileName = "preferences.sqlite3";
// Reads and the opening ride out a checkpoint by a second copy of the game; writes never wait
// (a program that holds the write lock may hold it for minutes, and the frame must go on).
constexpr int kBusyTimeoutMs = 1000;
// Retries of an unavailable store run inside frames: they wait less, and ever more rarely.
constexpr int kRetryBusyTimeoutMs = 50;
// The pause doubles with each failed retry: 250, 500, 1000, 2000, 4000, then 8000 ms, where it
// stays.
constexpr std::chrono::milliseconds kFirstRetryPause{250};
constexpr std::chrono::milliseconds kLongestRetryPause{8000};

// The value column has no declared type, so SQLite keeps integers, reals and text as they were
// bound. The kind column is still needed, since a boolean is stored as an integer.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";
// columnValue() reads these two columns by position, so their order matters.
constexpr const char* kSelect = "SELECT kind, value FROM preferences WHERE key = ?1";
// REPLACE relies on key being the primary key; without that, each store would add another row.
constexpr const char* kUpsert = "INSERT OR REPLACE INTO preferences(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr const char* kDelete = "DELETE FROM preferences WHERE key = ?1";
constexpr const char* kHasTable = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'preferences'";

// The connection reports extended codes, whose low byte is the primary one: SQLITE_BUSY_SNAPSHOT
// is 517, and 517 & 0xff is 5, SQLITE_BUSY.
bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Makes the connection's writes fail at once while it lives, instead of waiting for the lock.
class NoWait {
public:
    // The connection must stay open for the whole life of this object, because the destructor sets
    // the timeout on it again.
    NoWait(sqlite3* db, int restoreMs) : db_(db), restoreMs_(restoreMs) { sqlite3_busy_timeout(db_, 0); }
    ~NoWait() { sqlite3_busy_timeout(db_, restoreMs_); }
    NoWait(const NoWait&) = delete;
    NoWait& operator=(const NoWait&) = delete;

private:
    sqlite3* db_;
    int restoreMs_;
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Only these two codes lead to the file being moved aside; after other errors, such as a lock or a
// full disk, it stays where it is.
bool isCorruption(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The connection's message is added only when it says more than the generic text. It belongs to
// the connection, so this has to run before the handle is closed.
std::string describe(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && text != msg) text += std::string(": ") + msg;
    }
    return text;
}

// The first row of a one-column pragma, as text.
int pragmaText(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        // No row is a success with empty text; holdsNoKeys() depends on this to recognise an empty
        // table.
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// These names are stored in the file and compared in columnValue(). Renaming one would make
// existing rows of that kind read back as text. Null does not get here, since bindAndStep() turns
// it into a delete.
const char* kindOf(const Value& value) {
    switch (value.getType()) {
        case Value::Type::Integer: return "integer";
        case Value::Type::Double: return "double";
        case Value::Type::Boolean: return "boolean";
        default: return "string";
    }
}

Value columnValue(sqlite3_stmt* stmt) {
    const unsigned char* kindText = sqlite3_column_text(stmt, 0);
    std::string kind = kindText ? reinterpret_cast<const char*>(kindText) : "";
    // An SQL NULL becomes a null Value, which the getters treat like a missing key.
    if (sqlite3_column_type(stmt, 1) == SQLITE_NULL) return {};
    if (kind == "integer") return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, 1)));
    if (kind == "double") return Value(sqlite3_column_double(stmt, 1));
    if (kind == "boolean") return Value(sqlite3_column_int64(stmt, 1) != 0);
    // 'string', and anything a foreign writer put there, reads as text.
    const unsigned char* text = sqlite3_column_text(stmt, 1);
    if (!text) return Value(std::string());
    // The byte count is asked for after the text, so that it measures the converted UTF-8 form.
    // Using it instead of a terminator keeps zero bytes inside a string.
    int bytes = sqlite3_column_bytes(stmt, 1);
    return Value(std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)));
}

}  // namespace

UserDefault::~UserDefault() { closeHandle(); }

// Once an open has been tried, this is the path that attempt used, even if the writable path has
// changed since.
std::string UserDefault::getFilePath() const {
    if (state_ != State::Closed) return path_;
    return Director::getInstance()->getFileUtils().getWritablePath() + kFileName;
}

// Statements go first, because sqlite3_close refuses a connection that still has unfinalized ones.
// Finalizing null does nothing, so this also cleans up a half-finished tryOpen().
void UserDefault::closeHandle() const {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    select_ = upsert_ = delete_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// The next access opens the store as if for the first time, with the long busy timeout and the
// shortest retry pause.
void UserDefault::close() {
    closeHandle();
    state_ = State::Closed;
    startedAfresh_ = false;
    startedEmpty_ = false;
}

// On any result but Ok the handles are closed again and `why` holds the reason, so the caller may
// rename the file or try once more.
UserDefault::Attempt UserDefault::tryOpen(const std::string& path, int busyTimeoutMs, std::string& why) const {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto failed = [&](int code) {
        // The text is fetched before closing, as it comes from the connection. SQLite usually
        // hands out a handle even when opening fails, so that case needs closing too.
        why = describe(db_, code);
        closeHandle();
        return isCorruption(code) ? Attempt::Corrupt : Attempt::Failed;
    };
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);

    // The first statement reads the header, so a file that is no database fails here.
    std::string mode;
    if ((rc = pragmaText(db_, "PRAGMA journal_mode=WAL", mode)) != SQLITE_OK) return failed(rc);
    if (mode != "wal") warn("UserDefault: '%s' stays in journal mode '%s'", path.c_str(), mode.c_str());
    // Setters run inside frames (gold is stored on every paid turn), so commits must not wait for
    // the disk: with a write-ahead log NORMAL keeps every commit through a crash of the game and
    // never corrupts; a power cut may only lose the last commits before the next checkpoint.
    if ((rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
    std::string check;
    if ((rc = pragmaText(db_, "PRAGMA quick_check", check)) != SQLITE_OK) return failed(rc);
    // quick_check reports damage as result rows, not as an error code, so a successful call alone
    // proves nothing. `why` gets the first problem found.
    if (check != "ok") {
        why = "integrity check: " + check;
        closeHandle();
        return Attempt::Corrupt;
    }
    std::string tables;
    if ((rc = pragmaText(db_, kHasTable, tables)) != SQLITE_OK) return failed(rc);
    // This has to be asked before the schema is created, after which the count would be 1 for
    // every file. A table without rows does not count as empty here.
    startedEmpty_ = tables == "0";
    if ((rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
    // Preparing needs the table to exist, so it follows the schema. The persistent flag tells
    // SQLite that these statements will be kept for long.
    if ((rc = sqlite3_prepare_v3(db_, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db_, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &delete_, nullptr)) != SQLITE_OK) {
        return failed(rc);
    }
    return Attempt::Ok;
}

void UserDefault::moveAside(const std::string& path) const {
    // Never overwrite an earlier copy: each one may be all that is left of someone's progress.
    std::string aside = path + ".corrupt";
    // Tries .corrupt, then .corrupt2, .corrupt3 and so on. A leftover -wal also makes a name
    // taken, or renaming the log below would overwrite it.
    for (int n = 2; exists(aside) || exists(aside + "-wal"); ++n) aside = path + ".corrupt" + std::to_string(n);
    // On failure the damaged file stays in place; ready() sees that it still exists and does not
    // reopen it.
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        warn("UserDefault: cannot move '%s' aside: %s", path.c_str(), std::strerror(errno));
        return;
    }
    // The log belongs to the old file; left in place it could be replayed into the new one.
    // The -shm index is rebuilt from the log, so it can go.
    if (exists(path + "-wal")) ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
    ::unlink((path + "-shm").c_str());
    warn("UserDefault: moved the unreadable '%s' to '%s' and started afresh", path.c_str(), aside.c_str());
}

// Closed always leads to an attempt, even with `retry` false; that flag matters only once the
// store is Unavailable.
bool UserDefault::ready(bool retry) const {
    if (state_ == State::Open) return true;
    const auto now = std::chrono::steady_clock::now();
    if (state_ == State::Unavailable && (!retry || now < retryAt_)) return false;
    const bool first = state_ == State::Closed;
    path_ = Director::getInstance()->getFileUtils().getWritablePath() + kFileName;
    std::string why;
    // Remembered because NoWait restores this value after each write. A store that opened on a
    // retry therefore keeps the short timeout until close().
    busyTimeoutMs_ = first ? kBusyTimeoutMs : kRetryBusyTimeoutMs;
    Attempt attempt = tryOpen(path_, busyTimeoutMs_, why);
    if (attempt == Attempt::Corrupt) {
        warn("UserDefault: '%s' is damaged (%s)", path_.c_str(), why.c_str());
        moveAside(path_);
        if (!exists(path_)) {
            attempt = tryOpen(path_, busyTimeoutMs_, why);
            if (attempt == Attempt::Ok) startedAfresh_ = true;
        }
    }
    if (attempt != Attempt::Ok) {
        // `now` was taken before the attempt, so the time spent opening counts towards the pause.
        retryPause_ = first ? kFirstRetryPause : std::min(retryPause_ * 2, kLongestRetryPause);
        retryAt_ = now + retryPause_;
        if (first) {
            warn("UserDefault: cannot open '%s' (%s); the store is unavailable, nothing is read or kept until it opens",
                 path_.c_str(), why.c_str());
        }
        state_ = State::Unavailable;
        return false;
    }
    if (!first) log("UserDefault: '%s' is open again", path_.c_str());
    state_ = State::Open;
    return true;
}

// Not a plain query: it may open the store or make a retry that is due.
bool UserDefault::isAvailable() const { return ready(true); }

// False also covers a store that cannot be opened or queried, so it does not prove that keys
// exist.
bool UserDefault::holdsNoKeys() const {
    if (!ready(true)) return false;
    std::string any;
    return pragmaText(db_, "SELECT 1 FROM preferences LIMIT 1", any) == SQLITE_OK && any.empty();
}

Value UserDefault::getValueForKey(const std::string& key) const { return lookup(key); }

// Null stands for a missing key, an unavailable store and a failed read alike; only the last is
// logged here.
Value UserDefault::lookup(const std::string& key) const {
    if (!ready(true)) return {};
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    Value value;
    int rc = sqlite3_step(select_);
    if (rc == SQLITE_ROW) {
        // The value is copied out before the reset below, which invalidates the column's memory.
        value = columnValue(select_);
    } else if (rc != SQLITE_DONE) {
        warn("UserDefault: cannot read '%s': %s", key.c_str(), describe(db_, rc).c_str());
    }
    // Resetting also ends the read; a statement left on its row would hold its snapshot and keep a
    // checkpoint from completing.
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return value;
}

bool UserDefault::step(sqlite3_stmt* stmt, const char* what, const std::string& key) {
    // Outside an explicit transaction the statement is its own, committed when it completes.
    int rc = sqlite3_step(stmt);
    // Reset on failure as well, since SQLite refuses to bind to a statement that is still in
    // progress.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        warn("UserDefault: cannot %s '%s': %s", what, key.c_str(), describe(db_, rc).c_str());
        return false;
    }
    return true;
}

bool UserDefault::store(const std::string& key, const Value& value) {
    if (!acceptsWrites()) return false;
    NoWait noWait(db_, busyTimeoutMs_);
    return bindAndStep(key, value);
}

// Shared by single stores and batches; the caller decides about transactions and waiting. Null
// means delete, and deleting a key that is absent succeeds.
bool UserDefault::bindAndStep(const std::string& key, const Value& value) {
    if (value.isNull()) {
        sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return step(delete_, "delete", key);
    }
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Static is enough here, because kindOf() returns string literals.
    sqlite3_bind_text(upsert_, 2, kindOf(value), -1, SQLITE_STATIC);
    switch (value.getType()) {
        case Value::Type::Integer:
        case Value::Type::Boolean: sqlite3_bind_int64(upsert_, 3, value.asInt64()); break;
        case Value::Type::Double: sqlite3_bind_double(upsert_, 3, value.asDouble()); break;
        default: {
            std::string text = value.asString();
            // SQLite must take its own copy, as `text` is gone by the time step() runs.
            sqlite3_bind_text(upsert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    return step(upsert_, "store", key);
}

bool UserDefault::exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) warn("UserDefault: %s failed: %s", sql, describe(db_, rc).c_str());
    return rc == SQLITE_OK;
}

// Applies all changes or none, in order, so the last change to a repeated key wins. An empty list
// succeeds without touching the store.
UserDefault::Outcome UserDefault::tryCommitChanges(const std::vector<Change>& changes) {
    if (changes.empty()) return Outcome::Stored;
    if (!acceptsWrites()) return Outcome::Failed;
    NoWait noWait(db_, busyTimeoutMs_);
    // IMMEDIATE takes the write lock now, so a busy store fails before anything is changed.
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Returned without a log line, so that a caller may try again quietly; commitChanges() is the
    // one that warns.
    if (isBusy(rc)) return Outcome::Busy;
    if (rc != SQLITE_OK) {
        warn("UserDefault: BEGIN IMMEDIATE failed: %s", describe(db_, rc).c_str());
        return Outcome::Failed;
    }
    for (const Change& change : changes) {
        if (!bindAndStep(change.first, change.second)) {
            exec("ROLLBACK");
            return Outcome::Failed;
        }
    }
    if (!exec("COMMIT")) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then be
        // refused.
        exec("ROLLBACK");
        return Outcome::Failed;
    }
    return Outcome::Stored;
}

bool UserDefault::commitChanges(const std::vector<Change>& changes) {
    const Outcome outcome = tryCommitChanges(changes);
    if (outcome == Outcome::Busy) warn("UserDefault: '%s' is locked by another program; nothing stored", path_.c_str());
    return outcome == Outcome::Stored;
}

// Does not open a closed store. TRUNCATE copies the log into the main file and cuts it to zero
// length, waiting for other connections up to the current busy timeout.
void UserDefault::checkpoint() {
    if (state_ != State::Open) return;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) warn("UserDefault: checkpoint of '%s' failed: %s", path_.c_str(), describe(db_, rc).c_str());
}

// In this and the getters below, the default replaces only null; a value stored as another type is
// converted by Value.
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    Value v = lookup(key);
    return v.isNull() ? defaultValue : v.asBool();
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    Value v = lookup(key);
    return v.isNull() ? defaultValue : v.asInt();
}

std::int64_t UserDefault::getInt64ForKey(const std::string& key, std::int64_t defaultValue) const {
    Value v = lookup(key);
    return v.isNull() ? defaultValue : v.asInt64();
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    Value v = lookup(key);
    return v.isNull() ? defaultValue : v.asFloat();
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const {
    Value v = lookup(key);
    return v.isNull() ? defaultValue : v.asDouble();
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    Value v = lookup(key);
    return v.isNull() ? defaultValue : v.asString();
}

// The argument's type selects the Value constructor, and so the kind that is stored. False means
// that nothing was stored.
bool UserDefault::setBoolForKey(const std::string& key, bool value) { return store(key, Value(value)); }
bool UserDefault::setIntegerForKey(const std::string& key, int value) { return store(key, Value(value)); }
bool UserDefault::setInt64ForKey(const std::string& key, std::int64_t value) { return store(key, Value(value)); }
bool UserDefault::setFloatForKey(const std::string& key, float value) { return store(key, Value(value)); }
bool UserDefault::setDoubleForKey(const std::string& key, double value) { return store(key, Value(value)); }
bool UserDefault::setStringForKey(const std::string& key, const std::string& value) { return store(key, Value(value)); }

// The null Value sends store() down the delete path of bindAndStep().
bool UserDefault::deleteValueForKey(const std::string& key) { return store(key, Value()); }

void UserDefault::flush() {
    // Every setter is already its own committed transaction; SQLite folds the log into the file
    // by itself (and close() does it at the end), so a flush costs a frame nothing.
}

}  // namespace engine
