/*
 * Checks how DataHandle turns JSON into engine values, from text, from parsed rapidjson values and
 * from files, and how it builds card slot records from the JSON form. Input that cannot be
 * represented becomes a null value, either for the whole document when parsing fails or for the
 * single number that does not fit. Since null is also a valid result, the tests check the log to
 * tell the two apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "TableFiles.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }

// A depth of 3 gives "[[[]]]".
std::string nested(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }

// Builds the value that nested(depth) should parse to. The empty array is already the first level,
// so the loop adds depth - 1 more around it.
Value nestedValue(int depth) {
    Value v{ValueVector{}};
    for (int i = 1; i < depth; ++i) v = Value(ValueVector{v});
    return v;
}

}  // namespace

TEST(JsonConversion, TextBecomesVariantValuesOfTheMatchingKind) {
    struct Case {
        const char* what;
        std::string json;
        Value expected;
        bool fails;  // logs the parse failure
    };
    // Integers must fit in 32 bits: 2147483647 is kept, while 2147483648 becomes null inside its
    // array without failing the document. The lowest value is written as -2147483647 - 1 because
    // 2147483648 does not fit an int before the minus is applied. A number with a fraction or an
    // exponent stays a real, so 1e2 is 100.0 and not 100.
    const Case cases[] = {
        {"the mixed array", R"({"a":[1,2.5,"x",true,null]})",
         Value(ValueMap{{"a", Value(ValueVector{Value(1), Value(2.5), Value("x"), Value(true), Value()})}}), false},
        {"malformed", R"({"a":[1,2.5,)", Value(), true},
        {"empty text", "", Value(), true},
        {"two documents", "{} {}", Value(), true},
        {"NaN is no JSON", "[NaN]", Value(), true},
        {"a lone null", "null", Value(), false},
        {"nested objects", R"({"x":{"y":{"z":"deep"}},"n":-3})",
         Value(ValueMap{{"x", Value(ValueMap{{"y", Value(ValueMap{{"z", Value("deep")}})}})}, {"n", Value(-3)}}),
         false},
        {"the 32-bit limits", "[2147483647,-2147483648]", Value(ValueVector{Value(2147483647), Value(-2147483647 - 1)}),
         false},
        {"integers past 32 bits", "[2147483648,-2147483649,1099511627776]", Value(ValueVector{Value(), Value(), Value()}),
         false},
        {"a real read past the double range", "[2e308]", Value(ValueVector{Value()}), false},
        {"a real refused past the double range", "[-1e400]", Value(), true},
        {"reals stay reals", "[1.0,1e2,-0.5]", Value(ValueVector{Value(1.0), Value(100.0), Value(-0.5)}), false},
        {"escapes", R"(["\u4e2d\u6587","a\u0000b","\"\\\/"])",
         Value(ValueVector{Value("中文"), Value(std::string("a\0b", 3)), Value("\"\\/")}), false},
        {"a repeated member keeps the last", R"({"k":1,"k":2})", Value(ValueMap{{"k", Value(2)}}), false},
        {"256 levels", nested(256), nestedValue(256), false},
    };
    for (const Case& c : cases) {
        testing_support::GameStage stage;
        EXPECT_EQ(data().valueFromJsonString(c.json), c.expected) << c.what;
        // Also checks that the failure line is absent when parsing succeeds, which separates a
        // lone null from malformed text.
        EXPECT_EQ(stage.logged("string 转 json 失败"), c.fails) << c.what;
    }
}

TEST(JsonConversion, HostileNestingReadsAsNothingWithoutExhaustingTheStack) {
    testing_support::GameStage stage;
    // 256 levels are still read in the test above, so 258 lies just past the limit. The two large
    // depths would overflow the stack if parsing or conversion recursed once per level without a
    // bound.
    for (int depth : {258, 100000, 2000000}) {
        stage.clearLog();
        EXPECT_TRUE(data().valueFromJsonString(nested(depth)).isNull()) << depth;
        EXPECT_TRUE(stage.logged("DataHandle: JSON nested deeper than 256 levels; read as nothing")) << depth;
    }
    // Unclosed, it is a parse error like any other.
    EXPECT_TRUE(data().valueFromJsonString(std::string(2000000, '{')).isNull());
    EXPECT_TRUE(stage.logged("string 转 json 失败"));
}

TEST(JsonConversion, ParsedValuesConvertDirectly) {
    testing_support::GameStage stage;
    rapidjson::Document document;
    document.Parse(R"({"RetCode":0,"Data":{"DateTime":"2026-01-01 12:00:00"}})");
    ASSERT_FALSE(document.HasParseError());
    const Value value = data().valueFromJsonValue(document);
    EXPECT_EQ(value.asValueMap().at("RetCode"), Value(0));
    EXPECT_EQ(value.asValueMap().at("Data").asValueMap().at("DateTime"), Value("2026-01-01 12:00:00"));
    // 2 to the power 40 needs more than 32 bits, so the direct conversion gives null just as the
    // text conversion does.
    rapidjson::Value big(std::int64_t{1} << 40);
    EXPECT_TRUE(data().valueFromJsonValue(big).isNull());
}

TEST(JsonConversion, ReadJsonFindsTheFileThroughTheSearchPaths) {
    testing_support::GameStage stage;
    const Value slots = data().readJson("json/Cardslot.json");
    const std::string full =
        engine::Director::getInstance()->getFileUtils().fullPathForFilename("json/Cardslot.json");
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(stage.logged("jsonpath" + full));
    EXPECT_EQ(slots.asValueMap().at("Cardslots").asValueVector().size(), 5u);

    stage.clearLog();
    // A file that is not found ends like empty text: a null value and the parse failure in the
    // log.
    EXPECT_TRUE(data().readJson("json/Nothing.json").isNull());
    EXPECT_TRUE(stage.logged("jsonpath"));
    EXPECT_TRUE(stage.logged("string 转 json 失败"));
}

// Element i of the array must be an object holding the key Cardslot_(i + 1). The first one that is
// not ends the list, and the slots read before it are kept.
TEST(JsonConversion, TheCardSlotJsonFormEndsAtTheFirstElementThatIsNoSlot) {
    const char* slot = R"({"slotInfo":"s","slotIndex":"1","currentSlotSpinnerId":"","isSlotEmpty":true,
                           "isSlotUnLocked":false,"isCanUnLocked":true})";
    // Leaves the array and the root object open, so that each case can add a third element or just
    // close them.
    const std::string two = std::string(R"({"Cardslots":[{"Cardslot_1":)") + slot + R"(},{"Cardslot_2":)" + slot + "}";
    const std::string cases[][2] = {
        {"two slots", two + "]}"},
        {"third has the wrong key", two + R"(,{"Cardslot_4":)" + slot + "}]}"},
        {"third is no object", two + R"(,7,{"Cardslot_4":)" + slot + "}]}"},
        {"Cardslots is no array", R"({"Cardslots":{"Cardslot_1":{}}})"},
        {"root is an array", "[]"},
        {"malformed", "{"},
    };
    // Runs parallel to the cases. In the second, element 2 holds Cardslot_4 where Cardslot_3 is
    // due, so two records remain although the slot itself is complete.
    const std::size_t expected[] = {2, 2, 2, 0, 0, 0};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        testing_support::GameStage stage;
        const std::filesystem::path root = stage.writableDir() / "resources";
        std::filesystem::create_directories(root / "res/json");
        std::ofstream(root / "res/json/Cardslot.json") << cases[i][1];
        // Puts this case's own file in place of the regular resources, so the reader's fixed file
        // name leads to it.
        engine::Director::getInstance()->getFileUtils().setSearchPaths({root.string()});
        const std::vector<CardslotDataHandle> slots = data().getCardslotInfoFromJson();
        ASSERT_EQ(slots.size(), expected[i]) << cases[i][0];
        // The JSON above sets the flag to true, so false here shows that the reader ignores it.
        for (const auto& s : slots) EXPECT_FALSE(s.isCanUnLocked) << cases[i][0];
    }
}
