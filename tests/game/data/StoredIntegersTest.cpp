/*
 * Checks how stored numbers that do not fit into 32 bits reach the int getters: they must stop at
 * the nearest int limit and not wrap around. Such numbers cannot be passed through the int
 * setters, so the first test writes rows into the SQLite file with `editStore()` and the second
 * writes the text of `Language.plist` directly. After each edit the matching DataHandle getter is
 * called, so the tests also need it to notice a change made behind its back.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <string>

#include "TableFiles.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/UserDefault.h"

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

// Runs `sql` on a connection of its own, as a hand edit or another program would.
void editStore(const std::string& sql) {
    const std::string path = engine::Director::getInstance()->getUserDefault().getFilePath();
    sqlite3* db = nullptr;
    // Opening without the create flag makes a missing store fail here instead of leaving a new,
    // empty database. A failed ASSERT leaves only this helper, which must return void for that,
    // and the calling test goes on.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
    // SQLite allocates the error text, so it has to be released with its own function. Passing
    // null, as after a success, does nothing.
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(StoredIntegers, ValuesBeyondThirtyTwoBitsReadAsTheNearestLimit) {
    struct Case {
        const char* key;
        const char* kind;
        const char* value;  // SQL literal
        int expected;
        std::function<int()> get;
    };
    DataHandle* d = DataHandle::getInstance();
    // 4294967301 is 2^32 + 5, so cutting it to 32 bits would give a believable 5, and its negative
    // would give -5. The two rows that hold exactly INT_MAX and INT_MIN must come through
    // unchanged, and 2.9 shows that a real within range is truncated.
    const Case cases[] = {
        {"currentBoxNum", "integer", "4294967301", INT_MAX, [d] { return d->getCurrentBoxNum(); }},
        {"_HangUpProfit", "double", "-1e18", INT_MIN, [d] { return d->getHangUpProfit(); }},
        {"_CurrentDiamondNum", "integer", "-4294967301", INT_MIN, [d] { return d->getCurrentDiamondNum(); }},
        {"_GoldPropNum", "string", "'99999999999'", INT_MAX, [d] { return d->getCurrentGoldPropNum(); }},
        {"_AutoSpeedPropNum", "integer", "9223372036854775807", INT_MAX, [d] { return d->getCurrentAutoSpeedPropNum(); }},
        {"_LastDayOpenData", "double", "3e9", INT_MAX, [d] { return d->getLastDayOpenData(); }},
        {"_GoldPropTime", "integer", "2147483647", INT_MAX, [d] { return d->getCurrentGoldPropTime(); }},
        {"_AutoSpeedPropTime", "integer", "-2147483648", INT_MIN, [d] { return d->getCurrentAutoSpeedPropTime(); }},
        {"_TodayWatchVideoAdTimes", "double", "2.9", 2, [d] { return d->getTodayWatchVideoAdTimes(); }},
    };
    testing_support::GameStage stage;
    data().setCurrentBoxNum(1);  // the store now exists, with its table
    for (const Case& c : cases) {
        // The value is put into the statement without quotes, so a text case has to bring its own,
        // as in '99999999999'.
        editStore(std::string("INSERT OR REPLACE INTO preferences(key, kind, value) VALUES('") + c.key + "', '" +
                  c.kind + "', " + c.value + ")");
        EXPECT_EQ(c.get(), c.expected) << c.key << " = " << c.value;
    }
    // Reading changed nothing that is stored.
    EXPECT_EQ(engine::Director::getInstance()->getUserDefault().getInt64ForKey("currentBoxNum"), 4294967301);
    EXPECT_EQ(engine::Director::getInstance()->getUserDefault().getDoubleForKey("_HangUpProfit"), -1e18);
}

TEST(StoredIntegers, ALanguageIndexBeyondThirtyTwoBitsReadsAsTheNearestLimit) {
    struct Case {
        const char* integer;
        int index;
    };
    // Wrapping would turn 4294967296 into 0 and -4294967295 into 1, both of which look like proper
    // language indexes. The hexadecimal form is the same number as the first and must be treated
    // alike.
    const Case cases[] = {
        {"4294967296", INT_MAX},
        {"-4294967295", INT_MIN},
        {"0x100000000", INT_MAX},
        {"9223372036854775807", INT_MAX},
        // Beyond 64 bits the file's integer reads as a real, which is no language index.
        {"18446744073709551616", 1},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        // The file is written as text because a number above 64 bits or in hexadecimal could not
        // be given as an integer Value.
        data_tests::writeBytes(stage, "Language.plist",
                               std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                           "<key>CurLanguage</key><integer>") +
                                   c.integer + "</integer></dict></plist>\n");
        EXPECT_EQ(data().getLanguageIndex(), c.index) << c.integer;
    }
}

}  // namespace
