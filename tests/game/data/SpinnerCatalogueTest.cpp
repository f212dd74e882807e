/*
 * Tests the spinner catalogue, a property-list table with one dictionary per spinner, keyed by its
 * number as text. The first access copies the default table into the writable directory, and later
 * reads and writes go to that working copy. Single fields are read as Values and may be null,
 * while the full read turns the entries into SpinnerModel records, walking up from 10001. Tests
 * that need a particular table write it into the stage before the first access, and the write
 * tests compare the file itself with what it held before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableFiles.h"
#include "data/DataHandle.h"

using engine::Value;
using engine::ValueMap;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

const char* const kFile = "SpinnerModel.plist";

// Gives an entry whose upgrade index is the next number, so 10001 upgrades to 10002. Each call
// differs only in these two numbers.
ValueMap spinnerEntry(int number) {
    return {{"SpinnerIndex", Value(number)},         {"SpinnerPrefer", Value("res/spinner/x.png")},
            {"SpinnerSuitIndex", Value(1)},          {"SpinnerLevel", Value(1)},
            {"SpinnerEffects", Value("")},           {"SpinnerBuff", Value(1)},
            {"SpinnerIsUsed", Value(false)},         {"SpinnerIsUnLocked", Value(false)},
            {"SpinnerUpgradeIndex", Value(number + 1)}, {"SpinnerIsUpgraded", Value(false)}};
}

}  // namespace

TEST(SpinnerCatalogue, TheFirstReadCopiesTheDefaultTable) {
    testing_support::GameStage stage;
    // Makes sure the file seen afterwards was created by the read and was not there already.
    ASSERT_FALSE(data_tests::exists(stage, kFile));
    EXPECT_EQ(data().getSpinnerInfoFromPlist("10001", "SpinnerPrefer"), Value("res/spinner/01.png"));
    EXPECT_TRUE(stage.logged("getSpinner-path:" + data_tests::pathOf(stage, kFile)));
    EXPECT_EQ(data_tests::readTable(stage, kFile), data_tests::defaultTable(kFile));
}

TEST(SpinnerCatalogue, MissingSpinnersAndFieldsReadAsNull) {
    testing_support::GameStage stage;
    EXPECT_TRUE(data().getSpinnerInfoFromPlist("99999", "SpinnerPrefer").isNull());
    EXPECT_TRUE(data().getSpinnerInfoFromPlist("10001", "NoSuchField").isNull());
    EXPECT_TRUE(data().getSpinnerInfoFromPlist("", "SpinnerPrefer").isNull());
    // A null converts to 0, so a caller that goes straight to `asInt()` cannot tell a missing
    // spinner from a buff of 0. Only `isNull()` separates the two.
    EXPECT_EQ(data().getSpinnerInfoFromPlist("99999", "SpinnerBuff").asInt(), 0);
}

TEST(SpinnerCatalogue, RecordsFollowTheNumbersFrom10001UpToTheFirstGap) {
    struct Case {
        const char* what;
        std::vector<int> numbers;
        std::size_t records;
    };
    // The walk stops at the first missing number and does not look further: 10004 is lost because
    // 10003 is absent, and without 10001 nothing is read, although two entries exist.
    const Case cases[] = {
        {"10001, 10002, 10004", {10001, 10002, 10004}, 2},
        {"no 10001", {10002, 10003}, 0},
        {"consecutive", {10001, 10002, 10003}, 3},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        ValueMap table;
        for (int n : c.numbers) table[std::to_string(n)] = Value(spinnerEntry(n));
        data_tests::writeTable(stage, kFile, table);
        const std::vector<SpinnerModel> spinners = data().getSpinnerAllInfoFromPlist();
        ASSERT_EQ(spinners.size(), c.records) << c.what;
        // Record i must carry the number 10001 + i. Other code may therefore use the position in
        // the vector to find a spinner, as the set test does below.
        for (std::size_t i = 0; i < spinners.size(); ++i) EXPECT_EQ(spinners[i].spinnerIndex, 10001 + int(i));
    }
}

TEST(SpinnerCatalogue, RecordsTakeEachFieldThroughTheVariantConversions) {
    testing_support::GameStage stage;
    // Nearly every field is stored in another type than its record member. The text "12" becomes
    // 12, the real 3.9 is cut to 3, the integer 7 becomes the text "7", and the text "true"
    // becomes a set flag.
    data_tests::writeTable(stage, kFile,
                           {{"10001", Value(ValueMap{{"SpinnerIndex", Value("10001")},
                                                     {"SpinnerBuff", Value("12")},
                                                     {"SpinnerLevel", Value(3.9)},
                                                     {"SpinnerIsUnLocked", Value(1)},
                                                     {"SpinnerIsUsed", Value(0)},
                                                     {"SpinnerIsUpgraded", Value("true")},
                                                     {"SpinnerPrefer", Value(7)}})},
                            {"10002", Value(ValueMap{})}});
    const std::vector<SpinnerModel> spinners = data().getSpinnerAllInfoFromPlist();
    // An entry with an empty dictionary still counts as present, so 10002 yields a record and does
    // not end the walk.
    ASSERT_EQ(spinners.size(), 2u);
    const SpinnerModel& first = spinners[0];
    EXPECT_EQ(first.spinnerIndex, 10001);
    EXPECT_EQ(first.buff, 12);
    EXPECT_EQ(first.level, 3);
    EXPECT_TRUE(first.isUnLocked);
    EXPECT_FALSE(first.isUsed);
    EXPECT_TRUE(first.isUpgraded);
    EXPECT_EQ(first.spinnerPrefer, "7");
    // Absent fields read as 0, empty text and false.
    const SpinnerModel& empty = spinners[1];
    EXPECT_EQ(empty.spinnerIndex, 0);
    EXPECT_EQ(empty.suitIndex, 0);
    EXPECT_EQ(empty.upgradeIndex, 0);
    EXPECT_EQ(empty.spinnerPrefer, "");
    EXPECT_EQ(empty.effects, "");
    EXPECT_FALSE(empty.isUnLocked || empty.isUsed || empty.isUpgraded);
}

TEST(SpinnerCatalogue, TheDefaultCatalogueHoldsFiftyModelsInNumberOrder) {
    testing_support::GameStage stage;
    const std::vector<SpinnerModel> spinners = data().getSpinnerAllInfoFromPlist();
    // Fifty records in a row from 10001 mean that the last default spinner is 10050 and that there
    // is no gap before it.
    ASSERT_EQ(spinners.size(), 50u);
    for (std::size_t i = 0; i < spinners.size(); ++i) {
        EXPECT_EQ(spinners[i].spinnerIndex, 10001 + int(i));
        EXPECT_FALSE(spinners[i].spinnerPrefer.empty());
    }
}

TEST(SpinnerCatalogue, ASetChangesOneExistingFieldAndKeepsTheRest) {
    testing_support::GameStage stage;
    data().setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", Value(true));
    EXPECT_TRUE(stage.logged("setSpinner-path:" + data_tests::pathOf(stage, kFile)));
    // Expected is the default table with a single flag changed. Comparing whole tables also
    // catches a write that drops or alters other fields or other spinners.
    ValueMap expected = data_tests::defaultTable(kFile);
    expected["10003"].asValueMap()["SpinnerIsUnLocked"] = Value(true);
    EXPECT_EQ(data_tests::readTable(stage, kFile), expected);
    // Position 2 is spinner 10003, counting from 10001 at position 0.
    EXPECT_TRUE(data().getSpinnerAllInfoFromPlist().at(2).isUnLocked);
}

TEST(SpinnerCatalogue, ASetThatFindsNothingToChangeLeavesTheFileAlone) {
    struct Case {
        const char* spinnerId;
        const char* key;
        const char* logLine;  // nullptr: nothing logged beyond the path
    };
    // An unknown field of an existing spinner is reported, an empty name included, while an
    // unknown spinner is passed over without a message. 10051 lies just past the end of the
    // default catalogue.
    const Case cases[] = {
        {"10001", "SpinnerColour", "SpinnerInfo-changeStr:SpinnerColour 不存在"},
        {"10001", "", "SpinnerInfo-changeStr: 不存在"},
        {"99999", "SpinnerIsUnLocked", nullptr},
        {"10051", "SpinnerIsUnLocked", nullptr},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        // This read creates the working copy. Without it the set would be the first access and the
        // bytes taken as "before" would be empty.
        ASSERT_FALSE(data().getSpinnerInfoFromPlist("10001", "SpinnerPrefer").isNull());
        // Comparing bytes instead of parsed tables also catches a rewrite that has the same
        // content in a different layout.
        const std::string before = data_tests::bytesOf(stage, kFile);
        stage.clearLog();
        data().setSpinnerInfoToPlist(c.spinnerId, c.key, Value(true));
        EXPECT_EQ(data_tests::bytesOf(stage, kFile), before) << c.spinnerId << " " << c.key;
        // The path is logged in every case, and a refused field adds one more line.
        const std::size_t expectedLines = c.logLine ? 2 : 1;
        EXPECT_EQ(stage.logLines().size(), expectedLines) << c.spinnerId << " " << c.key;
        if (c.logLine) {
            EXPECT_TRUE(stage.logged(c.logLine)) << c.logLine;
        }
    }
}

TEST(SpinnerCatalogue, ANullValueIsRefusedAndTheFieldKept) {
    testing_support::GameStage stage;
    data_tests::writeTable(stage, kFile, {{"10001", Value(spinnerEntry(10001))}});
    const std::string before = data_tests::bytesOf(stage, kFile);
    // A property list cannot hold a null: writing one would delete the field for good.
    data().setSpinnerInfoToPlist("10001", "SpinnerEffects", Value());
    EXPECT_TRUE(stage.logged("SpinnerInfo-changeStr:SpinnerEffects: a null value cannot be stored"));
    EXPECT_EQ(data_tests::bytesOf(stage, kFile), before);
    // The field held empty text beforehand. That is a value and not a null, so it must still be
    // found after the refusal.
    EXPECT_FALSE(data().getSpinnerInfoFromPlist("10001", "SpinnerEffects").isNull());
}
