#include <gtest/gtest.h>

#include "engine/base/Value.h"

namespace {

using engine::Value;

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
    EXPECT_EQ(Value("9999999999").asInt64(), 9999999999);
}

TEST(Value, ContainersOfTheWrongTypeReadEmpty) {
    const Value number(5);
    EXPECT_TRUE(number.asValueMap().empty());
    EXPECT_TRUE(number.asValueVector().empty());
    engine::ValueMap map{{"list", Value(engine::ValueVector{Value(1), Value("two")})}};
    const Value nested(map);
    EXPECT_EQ(nested.asValueMap().at("list").asValueVector().at(1).asString(), "two");
}

}  // namespace
