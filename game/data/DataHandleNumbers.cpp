#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/DataHandle.h"

namespace {

// "ac" would be the seventh unit; a signed 64-bit amount stops at "ab".
constexpr std::array<const char*, 7> kUnits = {"k", "m", "b", "kb", "aa", "ab", "ac"};

std::string digitToken(std::int64_t digit) { return std::string(1, static_cast<char>('0' + digit)); }

}  // namespace

std::vector<std::string> DataHandle::getConvertByNum(std::int64_t amount) {
    std::int64_t scaled = amount;
    std::int64_t divisor = 1;  // 1000 to the power (groups - 1) once a group is removed
    std::size_t groups = 0;
    while (scaled > 999) {
        scaled /= 1000;
        if (groups > 0) divisor *= 1000;
        ++groups;
    }

    std::vector<std::string> tokens;
    tokens.reserve(7);
    if (scaled >= 100) tokens.push_back(digitToken(scaled / 100));
    if (scaled >= 10) {
        tokens.push_back(digitToken(scaled / 10 % 10));
        tokens.push_back(digitToken(scaled % 10));
    } else {
        tokens.push_back(std::to_string(scaled));
    }
    if (groups == 0) return tokens;

    // Integer division: a double quotient rounds up near the top of the range
    // (999999999999999999 would show as 999.00aa instead of 999.99aa).
    const std::int64_t fraction = amount / divisor;
    tokens.emplace_back(".");
    tokens.push_back(digitToken(fraction / 100 % 10));
    tokens.push_back(digitToken(fraction / 10 % 10));
    tokens.emplace_back(kUnits[groups - 1]);
    return tokens;
}
