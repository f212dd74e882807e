/*
 * Tests the player's progress that DataHandle keeps as single values in the key-value store, with
 * a few property-list tables beside it. The tests call setters and getters of the one DataHandle
 * instance and then look behind it: `raw()` and `store()` read the stored value itself, and the
 * data_tests helpers read and write the table files. `keyCases()` is the shared list of stored
 * values, used once to check each key alone and once to fill a whole game before a reset. A
 * GameStage is set up before any value is touched, while the DataHandle pointer held by the
 * lambdas is reused from one stage to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "TableFiles.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

using engine::Value;
using engine::ValueMap;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }
engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }

// What the store holds under `key`, read in the type of `like`.
Value raw(const std::string& key, const Value& like) {
    // The fallbacks are chosen to differ from every sample in `keyCases()`, so a missing key
    // cannot pass for a stored one: -7 for numbers, "<absent>" for text, and the opposite flag for
    // booleans, so that a sample of true falls back to false.
    switch (like.getType()) {
        case Value::Type::Integer: return Value(store().getIntegerForKey(key, -7));
        case Value::Type::Double: return Value(store().getDoubleForKey(key, -7.0));
        case Value::Type::Boolean: return Value(store().getBoolForKey(key, !like.asBool()));
        default: return Value(store().getStringForKey(key, "<absent>"));
    }
}

// Ties one store key to the accessor pair that should use it. Wrapping arguments and results in
// Value lets int, double, bool and text accessors share one table.
struct KeyCase {
    const char* key;
    Value fresh;   // what the getter gives on a fresh install
    Value sample;  // what the setter is given, and what the store must then hold
    // Differs from `sample` where the getter narrows: gold is set to 1234.5, the store must hold
    // 1234.5, and the getter gives 1234.
    Value readBack;
    std::function<void(const Value&)> set;
    std::function<Value()> get;
};

// The type of each sample matters as well as its number, because `raw()` picks the typed store
// read from it. The lifetime totals are therefore given as 99.0, 98.0 and 97.0 and looked up as
// doubles. The lambdas copy the pointer `d`, so they stay valid after this function has returned.
std::vector<KeyCase> keyCases() {
    DataHandle* d = DataHandle::getInstance();
    // Makes the expected Value from a 64-bit integer, since a bare literal such as 1234 would be
    // an int.
    auto i64 = [](std::int64_t v) { return Value(v); };
    // Two samples are negative on purpose, -2 for `_TodayWatchVideoAdTimes` and -40 for
    // `_HangUpProfit`: those setters take values below zero, unlike the amounts in the refusal
    // test.
    return {
        {"_currentSpinnerId", Value(""), Value("10007"), Value("10007"), [d](const Value& v) { d->setCurrentSpinnerId(v.asString()); },
         [d] { return Value(d->getCurrentSpinnerId()); }},
        {"currentBoxNum", Value(0), Value(4), Value(4), [d](const Value& v) { d->setCurrentBoxNum(v.asInt()); },
         [d] { return Value(d->getCurrentBoxNum()); }},
        {"_spinner_all_gold", i64(0), Value(1234.5), i64(1234), [d](const Value& v) { d->setAllSpinnerGold(v.asDouble()); },
         [d] { return Value(d->getAllSpinnerGold()); }},
        {"_CurrentDiamondNum", Value(0), Value(9), Value(9), [d](const Value& v) { d->setCurrentDiamondNum(v.asInt()); },
         [d] { return Value(d->getCurrentDiamondNum()); }},
        {"_GoldPropNum", Value(0), Value(3), Value(3), [d](const Value& v) { d->setCurrentGoldPropNum(v.asInt()); },
         [d] { return Value(d->getCurrentGoldPropNum()); }},
        {"_AutoSpeedPropNum", Value(0), Value(5), Value(5), [d](const Value& v) { d->setCurrentAutoSpeedPropNum(v.asInt()); },
         [d] { return Value(d->getCurrentAutoSpeedPropNum()); }},
        {"_GoldPropTime", Value(0), Value(120), Value(120), [d](const Value& v) { d->setCurrentGoldPropTime(v.asInt()); },
         [d] { return Value(d->getCurrentGoldPropTime()); }},
        {"_AutoSpeedPropTime", Value(0), Value(60), Value(60), [d](const Value& v) { d->setCurrentAutoSpeedPropTime(v.asInt()); },
         [d] { return Value(d->getCurrentAutoSpeedPropTime()); }},
        {"_AllCircleNum", Value(0.0), Value(12.75), Value(12.75), [d](const Value& v) { d->setAllCircleNum(v.asDouble()); },
         [d] { return Value(d->getAllCircleNum()); }},
        {"_HistoryAllGoldNum", i64(0), Value(99.0), i64(99), [d](const Value& v) { d->setHistoryAllGoldNum(v.asDouble()); },
         [d] { return Value(d->getHistoryAllGoldNum()); }},
        {"HistoryAllDiamondNum", i64(0), Value(98.0), i64(98),
         [d](const Value& v) { d->setHistoryAllDiamondNum(v.asDouble()); },
         [d] { return Value(d->getHistoryAllDiamondNum()); }},
        {"HistoryAllBoxNum", i64(0), Value(97.0), i64(97), [d](const Value& v) { d->setHistoryAllBoxNum(v.asDouble()); },
         [d] { return Value(d->getHistoryAllBoxNum()); }},
        {"_IsFirstBuy", Value(false), Value(true), Value(true), [d](const Value& v) { d->setIsFirstBuy(v.asBool()); },
         [d] { return Value(d->getIsFirstBuy()); }},
        {"_IsOnceBuyFiveHDiamond", Value(false), Value(true), Value(true),
         [d](const Value& v) { d->setIsOnceBuyFiveHDiamond(v.asBool()); },
         [d] { return Value(d->getIsOnceBuyFiveHDiamond()); }},
        {"_ServerTime", Value(""), Value("2026-01-01 12:00:00"), Value("2026-01-01 12:00:00"),
         [d](const Value& v) { d->setServerTime(v.asString()); }, [d] { return Value(d->getServerTime()); }},
        {"_isGuideFinish", Value(false), Value(true), Value(true), [d](const Value& v) { d->setIsGuideFinish(v.asBool()); },
         [d] { return Value(d->getIsGuideFinish()); }},
        {"_IsPlayMusic", Value(false), Value(true), Value(true), [d](const Value& v) { d->setIsPlayMusic(v.asBool()); },
         [d] { return Value(d->getIsPlayMusic()); }},
        {"_IsPlayEffect", Value(false), Value(true), Value(true), [d](const Value& v) { d->setIsPlayEffect(v.asBool()); },
         [d] { return Value(d->getIsPlayEffect()); }},
        {"_TodayWatchVideoAdTimes", Value(0), Value(-2), Value(-2),
         [d](const Value& v) { d->setTodayWatchVideoAdTimes(v.asInt()); },
         [d] { return Value(d->getTodayWatchVideoAdTimes()); }},
        {"_LastDayOpenData", Value(0), Value(31), Value(31), [d](const Value& v) { d->setLastDayOpenData(v.asInt()); },
         [d] { return Value(d->getLastDayOpenData()); }},
        {"_HangUpProfit", Value(0), Value(-40), Value(-40), [d](const Value& v) { d->setHangUpProfit(v.asInt()); },
         [d] { return Value(d->getHangUpProfit()); }},
    };
}

}  // namespace

// The keys are the file format of a player's progress: a typo would lose it on upgrade.
TEST(PlayerState, EveryValueStartsAtItsDefaultAndIsStoredUnderItsExactKey) {
    for (const KeyCase& c : keyCases()) {
        // A new stage for each key is needed because setters reach beyond their own key. Setting 4
        // boxes also raises the lifetime box total to 4, so on a shared store `HistoryAllBoxNum`
        // would no longer start at 0.
        testing_support::GameStage stage;
        EXPECT_EQ(c.get(), c.fresh) << c.key << " on a fresh install";
        c.set(c.sample);
        // Reads past the getter, so a setter and getter that agreed on the same misspelled key
        // would still fail here.
        EXPECT_EQ(raw(c.key, c.sample), c.sample) << c.key;
        EXPECT_EQ(c.get(), c.readBack) << c.key << " read back";
        store().close();  // the value is in the file, not only in the open connection
        EXPECT_EQ(raw(c.key, c.sample), c.sample) << c.key << " after reopening";
    }
}

// Each refused call is made against a store that already holds known amounts, and afterwards all
// of them are compared, not just the one the call aimed at.
TEST(PlayerState, RefusedAmountsKeepEveryStoredValue) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* logLine;  // nullptr: refused silently
    };
    DataHandle* d = &data();
    // NaN compares false with everything, so a check written only as `< 0` would let it through,
    // and positive infinity would pass such a check too. Both need cases of their own.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Gold, circles and the lifetime totals report a refusal in the log, while the held counts and
    // prop times refuse without a word. The lifetime messages print the amount with six decimals,
    // so -2.5 appears as -2.500000.
    const Case cases[] = {
        {"gold -1", [d] { d->setAllSpinnerGold(-1); }, "数值越界"},
        {"gold NaN", [d, nan] { d->setAllSpinnerGold(nan); }, "数值越界"},
        {"gold infinite", [d, inf] { d->setAllSpinnerGold(inf); }, "数值越界"},
        {"circles -0.5", [d] { d->setAllCircleNum(-0.5); }, "数值越界"},
        {"lifetime gold -1", [d] { d->setHistoryAllGoldNum(-1); }, "_GoldNum:-1.000000<0"},
        {"lifetime diamonds -1", [d] { d->setHistoryAllDiamondNum(-1); }, "_DiamondNum:-1.000000<0"},
        {"lifetime boxes -2.5", [d] { d->setHistoryAllBoxNum(-2.5); }, "_BoxNum:-2.500000<0"},
        {"boxes -1", [d] { d->setCurrentBoxNum(-1); }, nullptr},
        {"diamonds -1", [d] { d->setCurrentDiamondNum(-1); }, nullptr},
        {"gold props -1", [d] { d->setCurrentGoldPropNum(-1); }, nullptr},
        {"speed props -1", [d] { d->setCurrentAutoSpeedPropNum(-1); }, nullptr},
        {"gold prop time -1", [d] { d->setCurrentGoldPropTime(-1); }, nullptr},
        {"speed prop time -1", [d] { d->setCurrentAutoSpeedPropTime(-1); }, nullptr},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        // Starting from an empty store, these setters also build up the lifetime totals: 500 gold,
        // 5 boxes and 6 diamonds. That is why the totals can be checked below without having been
        // set.
        d->setAllSpinnerGold(500);
        d->setCurrentBoxNum(5);
        d->setCurrentDiamondNum(6);
        d->setCurrentGoldPropNum(2);
        d->setCurrentAutoSpeedPropNum(3);
        d->setCurrentGoldPropTime(40);
        d->setCurrentAutoSpeedPropTime(50);
        d->setAllCircleNum(10.5);
        // Drops whatever the setup logged, as the silent cases require an empty log after the
        // call.
        stage.clearLog();

        c.call();

        if (c.logLine) {
            EXPECT_TRUE(stage.logged(c.logLine)) << c.what;
        } else {
            // The streamed message is evaluated only when the expectation fails, so `front()` is
            // not reached with an empty list.
            EXPECT_TRUE(stage.logLines().empty()) << c.what << ": " << stage.logLines().front();
        }
        EXPECT_EQ(d->getAllSpinnerGold(), 500) << c.what;
        // A refusal has to come before the lifetime total is updated, otherwise the held amount
        // would stay at 500 while its total moved.
        EXPECT_EQ(d->getHistoryAllGoldNum(), 500) << c.what;
        EXPECT_EQ(d->getCurrentBoxNum(), 5) << c.what;
        EXPECT_EQ(d->getHistoryAllBoxNum(), 5) << c.what;
        EXPECT_EQ(d->getCurrentDiamondNum(), 6) << c.what;
        EXPECT_EQ(d->getHistoryAllDiamondNum(), 6) << c.what;
        EXPECT_EQ(d->getCurrentGoldPropNum(), 2) << c.what;
        EXPECT_EQ(d->getCurrentAutoSpeedPropNum(), 3) << c.what;
        EXPECT_EQ(d->getCurrentGoldPropTime(), 40) << c.what;
        EXPECT_EQ(d->getCurrentAutoSpeedPropTime(), 50) << c.what;
        EXPECT_DOUBLE_EQ(d->getAllCircleNum(), 10.5) << c.what;
    }
}

// Runs the same sequence of amounts through boxes, diamonds and gold, since each of them feeds a
// lifetime total by the same rule.
TEST(PlayerState, LifetimeTotalsRiseOnlyByIncreasesOfTheHeldAmount) {
    struct Held {
        const char* what;
        std::function<void(int)> set;
        std::function<std::int64_t()> total;
    };
    DataHandle* d = &data();
    const Held held[] = {
        {"boxes", [d](int n) { d->setCurrentBoxNum(n); }, [d] { return d->getHistoryAllBoxNum(); }},
        {"diamonds", [d](int n) { d->setCurrentDiamondNum(n); }, [d] { return d->getHistoryAllDiamondNum(); }},
        {"gold", [d](int n) { d->setAllSpinnerGold(n); }, [d] { return d->getHistoryAllGoldNum(); }},
    };
    // Holding 5: up to 8 adds 3, down to 2 adds nothing, up to 4 adds 2, 4 again adds nothing.
    const int steps[] = {5, 8, 2, 4, 4};
    // The first step rises from 0 to 5 and so counts in full. Each comparison is with the amount
    // held just before, not with the highest ever held: after the drop to 2, going to 4 adds 2
    // although 8 had been reached earlier, which gives 8 + 2 = 10.
    const std::int64_t totals[] = {5, 8, 8, 10, 10};
    for (const Held& h : held) {
        testing_support::GameStage stage;
        for (std::size_t i = 0; i < std::size(steps); ++i) {
            h.set(steps[i]);
            EXPECT_EQ(h.total(), totals[i]) << h.what << " after setting " << steps[i];
        }
    }
}

TEST(PlayerState, GoldReadsAsTheStoredDoubleTruncatedTowardZero) {
    struct Case {
        double stored;
        std::int64_t read;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot represent, so the literal itself already
    // rounds to 9007199254740992. The values of 1e300 either way lie outside 64 bits, where a
    // plain cast is undefined in C++, so the getter has to clamp them. -7.5 becoming -7 tells
    // truncation from rounding down.
    const Case cases[] = {
        {1234.9, 1234},
        {0.99, 0},
        {-7.5, -7},
        {9007199254740993.0, 9007199254740992},
        {1e300, std::numeric_limits<std::int64_t>::max()},
        {-1e300, std::numeric_limits<std::int64_t>::min()},
    };
    testing_support::GameStage stage;
    for (const Case& c : cases) {
        // Written straight into the store because the setter refuses negative gold, and a case
        // such as -7.5 could not get there through it.
        store().setDoubleForKey("_spinner_all_gold", c.stored);
        store().setDoubleForKey("_HistoryAllGoldNum", c.stored);
        EXPECT_EQ(data().getAllSpinnerGold(), c.read) << c.stored;
        EXPECT_EQ(data().getHistoryAllGoldNum(), c.read) << c.stored;
    }
    // Lifetime gold grows by the difference to the whole amount held, in doubles.
    store().setDoubleForKey("_spinner_all_gold", 100.75);
    // The held 100.75 counts as the whole amount 100, while the new amount keeps its fraction:
    // 150.5 - 100 = 50.5, so the total becomes 1050.5. Taking the stored fraction into account
    // would give 1049.75, and truncating the new amount as well would give 1050.
    store().setDoubleForKey("_HistoryAllGoldNum", 1000);
    data().setAllSpinnerGold(150.5);
    EXPECT_DOUBLE_EQ(store().getDoubleForKey("_HistoryAllGoldNum"), 1050.5);
    EXPECT_DOUBLE_EQ(store().getDoubleForKey("_spinner_all_gold"), 150.5);
}

// The index is taken only from an entry of integer type. Text, reals and flags are not converted,
// even where they would convert cleanly, and give the fallback 1.
TEST(PlayerState, LanguageIndexIsTheIntegerCurLanguageOrElseOne) {
    struct Case {
        const char* what;
        bool file;
        Value curLanguage;  // null: no such entry
        int index;
    };
    // Index 0 is a valid language and must not be mistaken for a missing entry. The text "0" and
    // the flag false have to give 1, which shows that no conversion to 0 takes place, and the real
    // 2.0 gives 1 instead of 2.
    const Case cases[] = {
        {"no Language.plist", false, Value(), 1},
        {"no CurLanguage", true, Value(), 1},
        {"CurLanguage 0", true, Value(0), 0},
        {"CurLanguage 4", true, Value(4), 4},
        {"CurLanguage as text", true, Value("0"), 1},
        {"CurLanguage as a real", true, Value(2.0), 1},
        {"CurLanguage as a flag", true, Value(false), 1},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        if (c.file) {
            ValueMap language{{"LanguageArr", Value(engine::ValueVector{Value("Chinese/"), Value("English/")})}};
            // The entry is left out altogether when the case has none, because a property list has
            // no way to write a null.
            if (!c.curLanguage.isNull()) language["CurLanguage"] = c.curLanguage;
            data_tests::writeTable(stage, "Language.plist", language);
        }
        EXPECT_EQ(data().getLanguageIndex(), c.index) << c.what;
        // The path is logged in every case, including the one where the file does not exist.
        EXPECT_TRUE(stage.logged("语言文件路径" + data_tests::pathOf(stage, "Language.plist"))) << c.what;
    }
}

TEST(PlayerState, LanguageIndexFollowsTheFileOnEveryCall) {
    testing_support::GameStage stage;
    // The file is rewritten between calls on the same stage, so an index remembered from the first
    // call would still read 3 in the second round, where 0 is expected.
    for (int index : {3, 0, 6, 2}) {
        data_tests::writeTable(stage, "Language.plist", {{"CurLanguage", Value(index)}});
        EXPECT_EQ(data().getLanguageIndex(), index);
    }
}

// Fills the store and the tables with a game in progress, resets, and then sorts everything into
// what returns to its default, what is kept and what gets a value of its own.
TEST(PlayerState, ResetStartsANewGameAndKeepsTheDailyAndDeviceState) {
    testing_support::GameStage stage;
    DataHandle& d = data();
    for (const KeyCase& c : keyCases()) c.set(c.sample);
    // These keys are not in `keyCases()` and must survive the reset. The flags are stored as false
    // and later read with a fallback of true, so a deleted key would show up as true.
    store().setBoolForKey("AppFirstOpen", false);
    store().setBoolForKey("isBoxOpen", false);
    store().setStringForKey("username", "player");
    data_tests::writeTable(stage, "Language.plist", {{"CurLanguage", Value(3)}});
    data_tests::writeTable(stage, "Time.plist", {{"player", Value(ValueMap{{"UnitTime", Value(42)}})}});
    // Between them, the calls from here to the achievement read leave all five working tables in
    // the writable directory. The check that follows confirms this, since a file that was never
    // there would make its absence after the reset prove nothing.
    d.setSpinnerInfoToPlist("10002", "SpinnerIsUnLocked", Value(true));
    d.setCardslotInfoToPlist(0, "isSlotUnLocked", Value(true));
    d.refreshBackpackInfoToPlist();
    d.setAchIndexNumToPlist(0, 2);
    ASSERT_NE(d.getAchInfoFromPlist(0, "needCollectNum"), Value());
    const std::vector<std::string> tables = {"Achievement_Num.plist", "Achievement.plist", "Backpack.plist",
                                             "Cardslot.plist", "SpinnerModel.plist"};
    for (const auto& name : tables) ASSERT_TRUE(data_tests::exists(stage, name)) << name;

    d.resetAllData();

    for (const KeyCase& c : keyCases()) {
        const std::string key = c.key;
        // The daily values keep their samples, -2 and 31, instead of going back to 0.
        if (key == "_TodayWatchVideoAdTimes" || key == "_LastDayOpenData") {
            EXPECT_EQ(c.get(), c.readBack) << key << " is kept";
        } else if (key == "_IsPlayMusic" || key == "_IsPlayEffect") {
            EXPECT_EQ(c.get(), Value(true)) << key;
        } else {
            EXPECT_EQ(c.get(), c.fresh) << key << " is back at its default";
        }
    }
    EXPECT_FALSE(store().getBoolForKey("AppFirstOpen", true));
    EXPECT_FALSE(store().getBoolForKey("isBoxOpen", true));
    EXPECT_EQ(store().getStringForKey("username"), "player");
    // The tables are deleted, not overwritten with defaults. `Language.plist` and `Time.plist`
    // stay where they are.
    for (const auto& name : tables) EXPECT_FALSE(data_tests::exists(stage, name)) << name;
    EXPECT_EQ(d.getLanguageIndex(), 3);
    EXPECT_TRUE(data_tests::exists(stage, "Time.plist"));

    // The next read starts from the default tables again.
    EXPECT_EQ(d.getSpinnerInfoFromPlist("10002", "SpinnerIsUnLocked"), Value(false));
    // Depends on the getter call just before it, which brings the working copy back. The reset had
    // removed the file, so without that read there would be nothing here to compare.
    EXPECT_EQ(data_tests::readTable(stage, "SpinnerModel.plist"), data_tests::defaultTable("SpinnerModel.plist"));
    // Entry 0 was set to 2 before the reset, so 0 here shows that the saved progress is gone.
    EXPECT_EQ(d.getAchIndexNumVecFromPlist().front(), 0);
}

// The expected count is worked out from the default table instead of being written down, so the
// test keeps holding when a different set of spinners starts unlocked.
TEST(PlayerState, UnlockedSpinnersAreCountedFromTheCatalogue) {
    testing_support::GameStage stage;
    int unlockedInResources = 0;
    for (const auto& [id, spinner] : data_tests::defaultTable("SpinnerModel.plist")) {
        unlockedInResources += spinner.asValueMap().at("SpinnerIsUnLocked").asBool() ? 1 : 0;
    }
    // With nothing unlocked by default, a count stuck at 0 would pass the first comparison, so
    // that situation stops the test.
    ASSERT_GT(unlockedInResources, 0);
    EXPECT_EQ(data().getCurrentUnLockSpinnerNum(), unlockedInResources);
    data().setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", Value(true));
    // An integer 1 has to count as unlocked just like true. The sum of two more relies on 10003
    // and 10050 both being locked in the default table.
    data().setSpinnerInfoToPlist("10050", "SpinnerIsUnLocked", Value(1));
    EXPECT_EQ(data().getCurrentUnLockSpinnerNum(), unlockedInResources + 2);
}
