/*
 * Checks how DataHandle reads and changes the two achievement tables: one gives each kind the
 * index of an achievement, the other holds each achievement's own keys. A test opens a GameStage
 * first, then lets the first read copy the default table into the stage's directory or writes a
 * table of its own there. After a change the file itself is read as well as DataHandle's answer,
 * so a value that was only kept in memory would not pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TableFiles.h"
#include "data/DataHandle.h"

using engine::Value;
using engine::ValueMap;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

Value kind(int achievement) { return Value(ValueMap{{"ach_index", Value(achievement)}}); }

}  // namespace

TEST(AchievementTables, TheFirstReadCopiesTheDefaultKinds) {
    testing_support::GameStage stage;
    ASSERT_FALSE(data_tests::exists(stage, "Achievement_Num.plist"));
    // A new stage holds no working copy, so this read has to create the file that is compared
    // below.
    const std::vector<int> indexes = data().getAchIndexNumVecFromPlist();
    const ValueMap defaults = data_tests::defaultTable("Achievement_Num.plist");
    EXPECT_EQ(data_tests::readTable(stage, "Achievement_Num.plist"), defaults);
    // The sizes must agree before the loop, because defaults.at() throws for a key the table
    // lacks.
    ASSERT_EQ(indexes.size(), defaults.size());
    for (std::size_t k = 0; k < indexes.size(); ++k) {
        EXPECT_EQ(indexes[k], defaults.at(std::to_string(k)).asValueMap().at("ach_index").asInt()) << k;
    }
    // Every kind starts at an achievement that exists.
    for (int index : indexes) EXPECT_FALSE(data().getAchInfoFromPlist(index, "needCollectNum").isNull()) << index;
    // The getAchInfoFromPlist calls in the loop above made this second working copy; before them
    // only the kinds had been read.
    EXPECT_EQ(data_tests::readTable(stage, "Achievement.plist"), data_tests::defaultTable("Achievement.plist"));
}

TEST(AchievementTables, KindsAreReadInOrderUpToTheFirstGap) {
    struct Case {
        const char* what;
        ValueMap table;
        std::vector<int> indexes;
    };
    // Reading counts up from key "0" and stops at the first key that is missing or is not a map.
    // With kinds 0, 1 and 3 the result is {0, 3}: the 3 is kind 1's ach_index, and kind 3's 7 is
    // not reached. A map without ach_index does not stop the reading; it yields -1 in its place.
    const Case cases[] = {
        {"kinds 0, 1 and 3", {{"0", kind(0)}, {"1", kind(3)}, {"3", kind(7)}}, {0, 3}},
        {"no kind 0", {{"1", kind(3)}}, {}},
        {"kind 1 is text", {{"0", kind(2)}, {"1", Value("x")}, {"2", kind(6)}}, {2}},
        {"no ach_index offers nothing", {{"0", Value(ValueMap{})}, {"1", kind(5)}}, {-1, 5}},
        {"ach_index as text", {{"0", Value(ValueMap{{"ach_index", Value("12")}})}}, {12}},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        data_tests::writeTable(stage, "Achievement_Num.plist", c.table);
        EXPECT_EQ(data().getAchIndexNumVecFromPlist(), c.indexes) << c.what;
    }
}

TEST(AchievementTables, MovingAKindOnChangesOnlyItsIndex) {
    testing_support::GameStage stage;
    const std::vector<int> before = data().getAchIndexNumVecFromPlist();
    // With a single kind there would be no other entry to show that the change left the rest
    // alone.
    ASSERT_GT(before.size(), 1u);
    data().setAchIndexNumToPlist(0, 4);
    std::vector<int> expected = before;
    expected[0] = 4;
    EXPECT_EQ(data().getAchIndexNumVecFromPlist(), expected);
    EXPECT_EQ(data_tests::readTable(stage, "Achievement_Num.plist").at("0").asValueMap().at("ach_index"), Value(4));
}

TEST(AchievementTables, ChangesThatFindNothingLeaveTheFilesAlone) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void()> change;
        const char* logLine;  // nullptr: silent
    };
    DataHandle* d = &data();
    const Case cases[] = {
        {"kind beyond the table", "Achievement_Num.plist", [d] { d->setAchIndexNumToPlist(40, 1); }, nullptr},
        {"kind without ach_index", "Achievement_Num.plist", [d] { d->setAchIndexNumToPlist(1, 1); },
         "Achievement-changeStr:ach_index 不存在"},
        {"achievement beyond the table", "Achievement.plist",
         [d] { d->setAchInfoToPlist(999, "needCollectNum", Value(1)); }, nullptr},
        {"missing key", "Achievement.plist", [d] { d->setAchInfoToPlist(0, "reward", Value(1)); },
         "Achievement-changeStr:reward 不存在"},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        // Kind 1 is an empty map, so a change finds the kind but not its ach_index, while kind 40
        // is absent altogether. The first is logged, the second stays silent.
        data_tests::writeTable(stage, "Achievement_Num.plist", {{"0", kind(0)}, {"1", Value(ValueMap{})}});
        // This read makes the working copy of Achievement.plist, so that there are bytes to
        // compare; the log is cleared only after it, which leaves just the change's own lines.
        ASSERT_FALSE(d->getAchInfoFromPlist(0, "needCollectNum").isNull());
        const std::string before = data_tests::bytesOf(stage, c.file);
        stage.clearLog();
        c.change();
        EXPECT_EQ(data_tests::bytesOf(stage, c.file), before) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(stage.logged(c.logLine)) << c.what;
        } else {
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(stage.logLines().empty()) << c.what << ": " << stage.logLines().front();
        }
    }
}

TEST(AchievementTables, AchievementsReadTheirKeysOrNothing) {
    testing_support::GameStage stage;
    const ValueMap defaults = data_tests::defaultTable("Achievement.plist");
    const Value firstTarget = defaults.at("ach_0").asValueMap().at("needCollectNum");
    EXPECT_EQ(data().getAchInfoFromPlist(0, "needCollectNum"), firstTarget);
    // Keys run from "ach_0", so the table's size is the first index past its end. The null Value
    // that comes back still converts to 0.
    const Value beyond = data().getAchInfoFromPlist(int(defaults.size()), "needCollectNum");
    EXPECT_TRUE(beyond.isNull());
    EXPECT_EQ(beyond.asInt(), 0);
    EXPECT_TRUE(data().getAchInfoFromPlist(0, "noSuchKey").isNull());
    EXPECT_TRUE(data().getAchInfoFromPlist(-1, "needCollectNum").isNull());

    data().setAchInfoToPlist(0, "receiveDiamondNum", Value(77));
    EXPECT_EQ(data().getAchInfoFromPlist(0, "receiveDiamondNum"), Value(77));
    // The expected table is the default with this one key replaced, so a change that touched
    // another achievement or key would show.
    ValueMap expected = defaults;
    expected["ach_0"].asValueMap()["receiveDiamondNum"] = Value(77);
    EXPECT_EQ(data_tests::readTable(stage, "Achievement.plist"), expected);
}
