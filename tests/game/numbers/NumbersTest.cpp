/*
 * Checks from tables how amounts are split into tokens with a unit, and how integers and decimal
 * text convert both ways. A parameter struct feeds one TEST_P body through
 * INSTANTIATE_TEST_SUITE_P, so a new case is just a new row. The ends of the signed 64-bit range
 * are among the rows of the three suites, because overflow would show there first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "ui/QuickC.h"

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Its magnitude is one more than kMax, so code that negates an amount before writing it would
// overflow on this value.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Digits and the point are one token apiece, while a unit such as "kb" is a single token and a
// negative amount is one token in full. The joined text repeats the row in readable form.
struct UnitCase {
    std::int64_t amount;
    std::vector<std::string> tokens;
    std::string joined;
};

std::string join(const std::vector<std::string>& tokens) {
    std::string text;
    for (const auto& t : tokens) text += t;
    return text;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UnitCase. Failures then show the amount instead of raw bytes.
void PrintTo(const UnitCase& c, std::ostream* out) { *out << c.amount; }

class UnitNotation : public ::testing::TestWithParam<UnitCase> {};

// Exact integer division matters here: 999999999999999999 must give 999.99aa, although the nearest
// double is 1e18, which would read 1.00ab.
TEST_P(UnitNotation, GivesTheTokensInReadingOrder) {
    const UnitCase& c = GetParam();
    const std::vector<std::string> tokens = DataHandle::getInstance()->getConvertByNum(c.amount);
    EXPECT_EQ(tokens, c.tokens) << "amount " << c.amount;
    EXPECT_EQ(join(tokens), c.joined);
}

// Below 1000 the digits stand alone. From there the unit changes with each factor of 1000, and two
// decimals are cut off, not rounded: 1999 gives 1.99k and 12345 gives 12.34k.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitNotation,
    ::testing::Values(UnitCase{0, {"0"}, "0"}, UnitCase{7, {"7"}, "7"}, UnitCase{42, {"4", "2"}, "42"},
                      UnitCase{999, {"9", "9", "9"}, "999"}, UnitCase{1000, {"1", ".", "0", "0", "k"}, "1.00k"},
                      UnitCase{1500, {"1", ".", "5", "0", "k"}, "1.50k"},
                      UnitCase{1999, {"1", ".", "9", "9", "k"}, "1.99k"},
                      UnitCase{12345, {"1", "2", ".", "3", "4", "k"}, "12.34k"},
                      UnitCase{999999, {"9", "9", "9", ".", "9", "9", "k"}, "999.99k"},
                      UnitCase{1000000, {"1", ".", "0", "0", "m"}, "1.00m"},
                      UnitCase{1234567, {"1", ".", "2", "3", "m"}, "1.23m"},
                      UnitCase{987654321, {"9", "8", "7", ".", "6", "5", "m"}, "987.65m"},
                      UnitCase{1000000000LL, {"1", ".", "0", "0", "b"}, "1.00b"},
                      UnitCase{1000000000000LL, {"1", ".", "0", "0", "kb"}, "1.00kb"},
                      UnitCase{1000000000000000LL, {"1", ".", "0", "0", "aa"}, "1.00aa"},
                      UnitCase{1000000000000000000LL, {"1", ".", "0", "0", "ab"}, "1.00ab"},
                      UnitCase{kMax, {"9", ".", "2", "2", "ab"}, "9.22ab"}, UnitCase{-5, {"-5"}, "-5"},
                      UnitCase{-12345, {"-12345"}, "-12345"}));

// Beyond the table: group boundaries, and amounts whose quotient a double would round up.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, UnitNotation,
    ::testing::Values(UnitCase{10, {"1", "0"}, "10"}, UnitCase{100, {"1", "0", "0"}, "100"},
                      UnitCase{9999, {"9", ".", "9", "9", "k"}, "9.99k"},
                      UnitCase{100000, {"1", "0", "0", ".", "0", "0", "k"}, "100.00k"},
                      UnitCase{1010, {"1", ".", "0", "1", "k"}, "1.01k"},
                      UnitCase{999999999999999999LL, {"9", "9", "9", ".", "9", "9", "aa"}, "999.99aa"},
                      UnitCase{9999999999999999LL, {"9", ".", "9", "9", "aa"}, "9.99aa"},
                      UnitCase{-1, {"-1"}, "-1"},
                      UnitCase{kMin, {"-9223372036854775808"}, "-9223372036854775808"}));

// A row is used in both directions, so its text must be exactly what int2str writes: no plus sign
// and no leading zeros.
struct Int2StrCase {
    std::int64_t value;
    std::string text;
};

class Int2Str : public ::testing::TestWithParam<Int2StrCase> {};

TEST_P(Int2Str, WritesPlainDecimalTextThatReadsBack) {
    const Int2StrCase& c = GetParam();
    EXPECT_EQ(QuickC::int2str(c.value), c.text);
    EXPECT_EQ(QuickC::str2int(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, Int2Str,
                         ::testing::Values(Int2StrCase{0, "0"}, Int2StrCase{-42, "-42"}, Int2StrCase{10001, "10001"},
                                           Int2StrCase{7, "7"}, Int2StrCase{1000000, "1000000"},
                                           Int2StrCase{kMax, "9223372036854775807"},
                                           Int2StrCase{kMin, "-9223372036854775808"}));

// Kept apart from Int2StrCase because these texts do not come back from their value: "007" reads
// as 7, which is written "7".
struct Str2IntCase {
    std::string text;
    std::int64_t value;
};

class Str2Int : public ::testing::TestWithParam<Str2IntCase> {};

TEST_P(Str2Int, ReadsTheLeadingNumber) {
    const Str2IntCase& c = GetParam();
    // The quotes make blanks and an empty text visible in a failure message.
    EXPECT_EQ(QuickC::str2int(c.text), c.value) << '"' << c.text << '"';
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// no digit, so "12.9" gives 12. Without digits after the optional sign the result is 0, as for
// "+-3". Values out of range stop at the nearest limit: 9223372036854775808, one above kMax, gives
// kMax.
INSTANTIATE_TEST_SUITE_P(
    Texts, Str2Int,
    ::testing::Values(Str2IntCase{"10001", 10001}, Str2IntCase{"7", 7}, Str2IntCase{"  \t\n42", 42},
                      Str2IntCase{"+5", 5}, Str2IntCase{"-0", 0}, Str2IntCase{"007", 7},
                      Str2IntCase{"20210305_box", 20210305}, Str2IntCase{"12.9", 12}, Str2IntCase{"1 2", 1},
                      Str2IntCase{"", 0}, Str2IntCase{"abc", 0}, Str2IntCase{"-", 0}, Str2IntCase{"+-3", 0},
                      Str2IntCase{"ach_3", 0}, Str2IntCase{"9223372036854775808", kMax},
                      Str2IntCase{"99999999999999999999999", kMax}, Str2IntCase{"-9223372036854775809", kMin},
                      Str2IntCase{"-99999999999999999999999", kMin}));

}  // namespace
