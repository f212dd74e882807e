/*
 * Runs the engine's preference store against real SQLite files and checks both what its getters
 * return and what lands on disk. Each test sets up a Stage, takes the store from the Director,
 * writes through typed setters, and reads back through getters or through a second SQLite
 * connection. The store opens its file on first use and stays on it until close(), so tests call
 * close() wherever the next access has to start from disk. Later tests swap the file for damaged
 * bytes or a folder and check the fallback values, the log and what remains on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sqlite3.h>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/Stage.h"

namespace fs = std::filesystem;

namespace {

engine::UserDefault& prefs() { return engine::Director::getInstance()->getUserDefault(); }
engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }

// A second, independent connection to the store, as another process would have.
class Peek {
public:
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database, so
    // the store must have created its file before a Peek is built.
    explicit Peek(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
    ~Peek() { sqlite3_close(db_); }
    // A copy would close the same handle a second time.
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    /// Rows of `sql`, each column as text ("NULL" for null), joined by '|'.
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // If prepare fails, stmt stays null, the step returns an error, finalize does nothing and
        // the result is empty.
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // SQLite owns this text and may release it at the next step, so it is copied into
                // the row at once.
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }
    // Returns the SQLite result code. No busy timeout is set, so a lock held elsewhere shows up as
    // an error immediately instead of a wait.
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

std::string storePath(const testing_support::Stage& stage) {
    return (stage.writableDir() / "preferences.sqlite3").string();
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(UserDefault, TypedValuesRoundTripAndSurviveReopening) {
    testing_support::Stage stage;
    auto& p = prefs();
    // The explicit length keeps all three bytes; built from the literal alone, the string would
    // end at "a".
    const std::string withNul("a\0b", 3);
    ASSERT_TRUE(p.setBoolForKey("sound", true));
    ASSERT_TRUE(p.setBoolForKey("music", false));
    ASSERT_TRUE(p.setIntegerForKey("gold", std::numeric_limits<int>::min()));
    ASSERT_TRUE(p.setInt64ForKey("coins", std::numeric_limits<std::int64_t>::max()));
    ASSERT_TRUE(p.setFloatForKey("speed", 0.1f));
    ASSERT_TRUE(p.setDoubleForKey("ratio", 1.0 / 3.0));
    ASSERT_TRUE(p.setStringForKey("name", "陀螺王"));
    ASSERT_TRUE(p.setStringForKey("blank", ""));
    ASSERT_TRUE(p.setStringForKey("nul", withNul));
    ASSERT_TRUE(p.setStringForKey("中文键", "value"));

    // The first round reads through the connection that wrote the values, the second through one
    // reopened after close(). Several defaults differ from the stored value, so a lost key can't
    // pass unnoticed.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(p.getBoolForKey("sound", false));
        EXPECT_FALSE(p.getBoolForKey("music", true));
        EXPECT_EQ(p.getIntegerForKey("gold", 5), std::numeric_limits<int>::min());
        EXPECT_EQ(p.getInt64ForKey("coins"), std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(p.getFloatForKey("speed"), 0.1f);
        EXPECT_EQ(p.getDoubleForKey("ratio"), 1.0 / 3.0);
        EXPECT_EQ(p.getStringForKey("name"), "陀螺王");
        EXPECT_EQ(p.getStringForKey("blank", "default"), "");
        EXPECT_EQ(p.getStringForKey("nul"), withNul);
        EXPECT_EQ(p.getStringForKey("中文键"), "value");
        p.close();
    }
    EXPECT_TRUE(stage.logLines().empty());
}

TEST(UserDefault, AbsentKeysGiveTheDefaults) {
    testing_support::Stage stage;
    auto& p = prefs();
    EXPECT_TRUE(p.getBoolForKey("none", true));
    EXPECT_EQ(p.getIntegerForKey("none", -3), -3);
    // 1LL << 40 doesn't fit in 32 bits, so a default narrowed to int on the way would show.
    EXPECT_EQ(p.getInt64ForKey("none", 1LL << 40), 1LL << 40);
    EXPECT_EQ(p.getFloatForKey("none", 2.5f), 2.5f);
    EXPECT_EQ(p.getDoubleForKey("none", 0.25), 0.25);
    EXPECT_EQ(p.getStringForKey("none", "fallback"), "fallback");
    EXPECT_EQ(p.getIntegerForKey("none"), 0);
    // Reads alone are enough to create the file.
    EXPECT_TRUE(fs::exists(storePath(stage)));
}

TEST(UserDefault, AValueStoredAsOneKindReadsAsAnother) {
    testing_support::Stage stage;
    auto& p = prefs();
    p.setIntegerForKey("int", 42);
    p.setInt64ForKey("big", 1LL << 40);
    p.setStringForKey("numeric", "12abc");
    p.setStringForKey("real", "3.5");
    p.setStringForKey("words", "hello");
    p.setBoolForKey("yes", true);
    p.setDoubleForKey("double", 2.75);
    p.setIntegerForKey("zero", 0);

    EXPECT_EQ(p.getStringForKey("int"), "42");
    EXPECT_EQ(p.getDoubleForKey("int"), 42.0);
    EXPECT_TRUE(p.getBoolForKey("int"));
    EXPECT_EQ(p.getStringForKey("big"), "1099511627776");
    // Leading digits count and the rest is dropped: "12abc" gives 12.
    EXPECT_EQ(p.getIntegerForKey("numeric", 7), 12);
    EXPECT_EQ(p.getDoubleForKey("real"), 3.5);
    // A default stands in only for an absent key. "hello" exists but has no digits, so it reads as
    // 0, not 7.
    EXPECT_EQ(p.getIntegerForKey("words", 7), 0);
    EXPECT_EQ(p.getIntegerForKey("yes"), 1);
    // The value column holds 1 for a boolean; the text is "true" rather than "1", unlike an
    // integer, so the kind matters here.
    EXPECT_EQ(p.getStringForKey("yes"), "true");
    // The fraction is cut off, not rounded: 2.75 gives 2.
    EXPECT_EQ(p.getIntegerForKey("double"), 2);
    EXPECT_EQ(p.getStringForKey("double"), "2.75");
    EXPECT_FALSE(p.getBoolForKey("zero", true));
    EXPECT_EQ(p.getStringForKey("zero"), "0");
}

TEST(UserDefault, TheFileHoldsOneTableOfKeyKindValueInWalMode) {
    testing_support::Stage stage;
    auto& p = prefs();
    p.setBoolForKey("b", true);
    p.setIntegerForKey("i", -5);
    p.setInt64ForKey("l", 1LL << 50);
    p.setFloatForKey("f", 1.5f);
    p.setDoubleForKey("d", 0.1);
    p.setStringForKey("s", "text");

    Peek peek(storePath(stage));
    // sqlite_master keeps the statement as it was written, so even a change of spacing in the
    // schema fails here.
    EXPECT_EQ(peek.rows("SELECT sql FROM sqlite_master WHERE type = 'table'"),
              std::vector<std::string>{"CREATE TABLE preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)"});
    // The quotes are needed because NOTNULL is an SQL keyword. The value column has no declared
    // type, which lets integers, reals and text keep their own storage class.
    EXPECT_EQ(peek.rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('preferences')"),
              (std::vector<std::string>{"key|TEXT|0|1", "kind|TEXT|1|0", "value||0|0"}));
    EXPECT_EQ(peek.rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // Both integer widths share the kind "integer", and float is stored as "double". 1.5f is exact
    // in binary, so widening it still prints 1.5.
    EXPECT_EQ(peek.rows("SELECT key, kind, typeof(value), value FROM preferences ORDER BY key"),
              (std::vector<std::string>{"b|boolean|integer|1", "d|double|real|0.1", "f|double|real|1.5",
                                        "i|integer|integer|-5", "l|integer|integer|1125899906842624",
                                        "s|string|text|text"}));
}

TEST(UserDefault, EachSetterIsCommittedBeforeItReturns) {
    testing_support::Stage stage;
    auto& p = prefs();
    // This first write creates the file that Peek then opens.
    p.setIntegerForKey("gold", 1);
    Peek peek(storePath(stage));
    for (int gold = 2; gold < 6; ++gold) {
        ASSERT_TRUE(p.setIntegerForKey("gold", gold));
        // Another connection sees only committed data, so finding the new number here proves the
        // commit happened inside the setter.
        EXPECT_EQ(peek.rows("SELECT value FROM preferences WHERE key = 'gold'"),
                  std::vector<std::string>{std::to_string(gold)});
    }
    // No transaction is left open on our side: another writer gets in at once.
    EXPECT_EQ(peek.exec("BEGIN IMMEDIATE; UPDATE preferences SET value = 99 WHERE key = 'gold'; COMMIT"), SQLITE_OK);
    // Reading 99 shows that the getter goes to the database and doesn't answer from a remembered
    // 5.
    EXPECT_EQ(p.getIntegerForKey("gold"), 99);
}

TEST(UserDefault, DeleteRemovesOnlyThatKeyAndKeysAreNeverSpliced) {
    testing_support::Stage stage;
    auto& p = prefs();
    // Pasted into a statement, this key would close the string and drop the table. It has to
    // behave as plain data in set, get and delete alike.
    const std::string hostile = "x'); DROP TABLE preferences; --";
    p.setStringForKey("keep", "kept");
    p.setStringForKey("drop", "gone");
    ASSERT_TRUE(p.setStringForKey(hostile, "odd"));
    EXPECT_EQ(p.getStringForKey(hostile), "odd");
    EXPECT_TRUE(p.deleteValueForKey("drop"));
    // Deleting a key that doesn't exist counts as success.
    EXPECT_TRUE(p.deleteValueForKey("never-there"));
    EXPECT_EQ(p.getStringForKey("drop", "default"), "default");
    EXPECT_EQ(p.getStringForKey("keep"), "kept");
    EXPECT_TRUE(p.deleteValueForKey(hostile));
    p.close();
    EXPECT_EQ(Peek(storePath(stage)).rows("SELECT key FROM preferences"), std::vector<std::string>{"keep"});
}

TEST(UserDefault, TheFileFollowsTheWritablePathAtEachOpening) {
    testing_support::Stage stage;
    auto& p = prefs();
    const fs::path a = stage.writableDir() / "a";
    const fs::path b = stage.writableDir() / "b";
    files().setWritablePath(a.string());
    p.setIntegerForKey("level", 3);
    files().setWritablePath(b.string());
    EXPECT_EQ(p.getIntegerForKey("level"), 3);  // still open on a
    p.close();
    // The reopened store is the one under b, where "level" was never written, so the default comes
    // back.
    EXPECT_EQ(p.getIntegerForKey("level", -1), -1);
    EXPECT_EQ(p.getFilePath(), (b / "preferences.sqlite3").string());
    p.close();
    files().setWritablePath(a.string());
    // The default here would be 0, so 3 can only come from the file left under a.
    EXPECT_EQ(p.getIntegerForKey("level"), 3);
}

TEST(UserDefault, ADamagedFileIsMovedAsideNeverDeleted) {
    testing_support::Stage stage;
    const std::string path = storePath(stage);
    auto& p = prefs();
    // 300 values of 200 bytes make about 60,000 bytes, enough for the file to span many pages, so
    // cutting it in half loses real content.
    for (int i = 0; i < 300; ++i) p.setStringForKey("key" + std::to_string(i), std::string(200, 'v'));
    // Closing first moves the data out of the write-ahead log, so the main file read next is
    // complete.
    p.close();
    const std::string whole = contents(path);
    ASSERT_GT(whole.size(), 8192u);

    struct Case {
        const char* what;
        std::string bytes;
        const char* aside;
    };
    // Order matters: each case leaves its moved file behind, so the next one must get the
    // following number. The 16 characters of "garbage header!!" exactly replace the signature that
    // starts an SQLite file.
    const Case cases[] = {
        {"not a database", std::string(4096, 'z'), ".corrupt"},
        {"cut in half", whole.substr(0, whole.size() / 2), ".corrupt2"},
        {"header overwritten", "garbage header!!" + whole.substr(16), ".corrupt3"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the store opens them.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        stage.clearLog();
        // This read triggers the opening and the move. The old text under key1 would convert to 0,
        // so -1 means the key is gone.
        EXPECT_EQ(p.getIntegerForKey("key1", -1), -1) << c.what;
        EXPECT_EQ(contents(path + c.aside), c.bytes) << c.what;
        ASSERT_FALSE(stage.logLines().empty()) << c.what;
        EXPECT_NE(stage.logLines().back().find(c.aside), std::string::npos) << stage.logLines().back();
        EXPECT_TRUE(p.setIntegerForKey("fresh", 1)) << c.what;
        p.close();
        // Reading after a reopen shows that the replacement is a working file on disk.
        EXPECT_EQ(p.getIntegerForKey("fresh"), 1) << c.what;
        p.close();
    }
    EXPECT_TRUE(fs::exists(path + ".corrupt"));
}

TEST(UserDefault, AnUnopenableStoreFallsBackToDefaultsAndTouchesNothing) {
    testing_support::Stage stage;
    const std::string path = storePath(stage);
    fs::create_directories(path);  // a folder where the file should be
    auto& p = prefs();
    EXPECT_EQ(p.getIntegerForKey("gold", 11), 11);
    EXPECT_FALSE(p.setIntegerForKey("gold", 12));
    EXPECT_EQ(p.getIntegerForKey("gold", 11), 11);
    EXPECT_FALSE(p.deleteValueForKey("gold"));
    p.flush();
    // Five calls, one line: the failed opening is reported once, not on every access.
    ASSERT_EQ(stage.logLines().size(), 1u);
    EXPECT_NE(stage.logLines()[0].find(path), std::string::npos);
    EXPECT_TRUE(fs::is_directory(path));
    // A folder in the way is not treated as a damaged file, so nothing is renamed.
    EXPECT_FALSE(fs::exists(path + ".corrupt"));
}

TEST(UserDefault, ClosingFoldsTheLogIntoTheMainFile) {
    testing_support::Stage stage;
    auto& p = prefs();
    for (int i = 0; i < 50; ++i) p.setIntegerForKey("k" + std::to_string(i), i);
    const std::string wal = storePath(stage) + "-wal";
    // With the store still open, the writes sit in the log SQLite keeps beside the database.
    ASSERT_GT(fs::file_size(wal), 0u);
    p.flush();
    p.close();
    // Either outcome is accepted, a removed log or an empty one.
    EXPECT_FALSE(fs::exists(wal) && fs::file_size(wal) > 0);
    EXPECT_EQ(p.getIntegerForKey("k49"), 49);
    EXPECT_TRUE(stage.logLines().empty());
}
