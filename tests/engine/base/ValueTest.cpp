/*
 * Checks how a Value holding one type reads as another: integers, reals, booleans, text and
 * containers. Two tables drive most of it, one for everyday conversions and one for numbers
 * outside the range of int or int64. No case expects an error; unreadable input gives zero or an
 * empty result, and numbers that are too large stop at the nearest limit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/base/Value.h"

namespace {

using engine::Value;

// One source value with the result expected from each of the four conversions.
struct ConversionCase {
    Value value;
    int asInt;
    double asDouble;
    bool asBool;
    std::string asString;
};

class ValueConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ValueConversion, ConvertsTheWayTheTablesExpect) {
    const auto& c = GetParam();
    EXPECT_EQ(c.value.asInt(), c.asInt);
    EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
    EXPECT_EQ(c.value.asBool(), c.asBool);
    EXPECT_EQ(c.value.asString(), c.asString);
}

// Text is read as a number from its start, so "42abc" gives 42 and "abc" gives 0. Its truth is a
// separate rule: "abc" is true although its number is 0, while "0" and empty text are false. Reals
// drop their fraction, 2.75 becoming 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueConversion,
    ::testing::Values(ConversionCase{Value(1), 1, 1.0, true, "1"},
                      ConversionCase{Value(0), 0, 0.0, false, "0"},
                      ConversionCase{Value("-7"), -7, -7.0, true, "-7"},
                      ConversionCase{Value(2.75), 2, 2.75, true, "2.75"},
                      ConversionCase{Value(true), 1, 1.0, true, "true"},
                      ConversionCase{Value("42abc"), 42, 42.0, true, "42abc"},
                      ConversionCase{Value("3.5"), 3, 3.5, true, "3.5"},
                      ConversionCase{Value("abc"), 0, 0.0, true, "abc"},
                      ConversionCase{Value("0"), 0, 0.0, false, "0"},
                      ConversionCase{Value(""), 0, 0.0, false, ""},
                      ConversionCase{Value(), 0, 0.0, false, ""}));

TEST(Value, SixtyFourBitIntegersKeepTheirDigits) {
    const Value big(std::int64_t{9999999999});
    EXPECT_EQ(big.asInt64(), 9999999999);
    EXPECT_EQ(big.asString(), "9999999999");
    // 9999999999 does not fit in 32 bits, so the text has to be parsed at full width and not by
    // way of int.
    EXPECT_EQ(Value("9999999999").asInt64(), 9999999999);
}

TEST(Value, NumbersBeyondTheRangeSaturateInsteadOfWrapping) {
    constexpr int kIntMax = std::numeric_limits<int>::max();
    constexpr int kIntMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        Value value;
        int asInt;
        std::int64_t asInt64;
    };
    // Cutting 2^32 + 5 down to 32 bits would give 5, so these rows tell saturation from wrapping.
    // The real 2^63 is one above int64's maximum and must saturate, while -2^63 is exactly its
    // minimum. Text with an exponent counts in full: "1e30" saturates and does not stop at the
    // leading 1. NaN has no nearest limit and reads as 0.
    const Case cases[] = {
        {"2^32 + 5", Value(std::int64_t{4294967301}), kIntMax, 4294967301},
        {"-(2^32 + 5)", Value(std::int64_t{-4294967301}), kIntMin, -4294967301},
        {"just above int", Value(std::int64_t{2147483648}), kIntMax, 2147483648},
        {"int's largest", Value(kIntMax), kIntMax, kIntMax},
        {"int's smallest", Value(kIntMin), kIntMin, kIntMin},
        {"int64's smallest", Value(kMin), kIntMin, kMin},
        {"real -1e18", Value(-1e18), kIntMin, -1000000000000000000},
        {"real 3e9", Value(3e9), kIntMax, 3000000000},
        {"real 1e19", Value(1e19), kIntMax, kMax},
        {"real 2^63", Value(9223372036854775808.0), kIntMax, kMax},
        {"real -2^63", Value(-9223372036854775808.0), kIntMin, kMin},
        {"real -1e300", Value(-1e300), kIntMin, kMin},
        {"infinity", Value(std::numeric_limits<double>::infinity()), kIntMax, kMax},
        {"NaN", Value(std::numeric_limits<double>::quiet_NaN()), 0, 0},
        {"text 4294967301", Value("4294967301"), kIntMax, 4294967301},
        {"text of 30 digits", Value("-999999999999999999999999999999"), kIntMin, kMin},
        {"text 1e30", Value("1e30"), kIntMax, kMax},
        {"text -2.5e18", Value("-2.5e18"), kIntMin, -2500000000000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.asInt(), c.asInt) << c.what;
        EXPECT_EQ(c.value.asInt64(), c.asInt64) << c.what;
    }
}

TEST(Value, ContainersOfTheWrongTypeReadEmpty) {
    const Value number(5);
    // Asking a number for a map or a vector gives an empty container, so a caller can loop over
    // the result without checking the type first.
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());
    engine::ValueMap map{{"list", Value(engine::ValueVector{Value(1), Value("two")})}};
    const Value nested(map);
    EXPECT_EQ(nested.asValueMap().at("list").asValueVector().at(1).asString(), "two");
}

}  // namespace
