/*
 * Converts property-list values between types, giving a zero, false or empty result where the held
 * type has no conversion. Each scalar conversion switches on the type held; reals, and text that
 * looks like a real, reach integers through one truncation helper, and asInt narrows what asInt64
 * gives. The const container accessors and valueAt may return references to shared static empties,
 * so reading allocates nothing per call, while the mutable accessors overwrite a value of another
 * type.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// Toward zero; beyond the 64-bit range the nearest limit, as strtoll does for text.
std::int64_t truncate(double d) {
    // 2^63 is exact as a double, but the largest 64-bit integer is not: it would round up to 2^63.
    // Hence the upper test is >= and the lower one a strict <, as -2^63 itself fits. Casting a
    // value outside the range would be undefined.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(d)) return 0;
    if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (d < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// strtod/strtoll read the leading number and ignore what follows, as "12abc" -> 12.
double leadingDouble(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

std::int64_t leadingInt(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    long long v = std::strtoll(begin, &end, 10);
    // A number that goes on as a real is read again whole: "1.5e3" stops strtoll after 1, yet
    // gives 1500. Plain integers keep the strtoll result, because a double would lose digits above
    // 2^53.
    if (end != begin && (*end == '.' || *end == 'e' || *end == 'E')) return truncate(leadingDouble(s));
    return v;
}

#if defined(__EMSCRIPTEN__)
// The browser build's libc++ has no std::to_chars for doubles: the same text, the shortest that
// reads back to the same value, fixed or scientific whichever is shorter (fixed on a tie).
std::string shortestText(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buf[64];
    int precision = 0;
    // Precision counts digits after the first, so 16 means 17 significant digits, which are enough
    // for any double to read back.
    for (; precision < 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", precision, value);
    const std::string text(buf);
    const bool negative = text[0] == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') digits += text[i];
    }
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string scientific = digits.substr(0, 1);
    if (digits.size() > 1) scientific += "." + digits.substr(1);
    char tail[8];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += tail;
    std::string fixed;
    const int count = static_cast<int>(digits.size());
    // With digits "1" and exponent -3 this gives "0.001", as long as "1e-03", so fixed wins the
    // tie; 0.0001 becomes "1e-04".
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
        // A whole number is written exactly, as to_chars does, not padded with zeros.
        std::snprintf(buf, sizeof buf, "%.0f", std::fabs(value));
        // The buffer cuts a huge value short at 63 characters, but that is still longer than its
        // scientific form, which is then chosen.
        fixed = buf;
    } else {
        // Digits "125" with exponent 1 split after two digits: "12.5".
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    const std::string sign = negative ? "-" : "";
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}
#endif

}  // namespace

// Clamps instead of casting, which would wrap: 3000000000 gives 2147483647.
int Value::asInt() const {
    return static_cast<int>(std::clamp<std::int64_t>(asInt64(), std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::int64_t Value::asInt64() const {
    // getType is the variant's index, so the enum and the variant's alternatives must keep the
    // same order; otherwise std::get throws here.
    switch (getType()) {
        case Type::Integer: return std::get<std::int64_t>(data_);
        case Type::Double: return truncate(std::get<double>(data_));
        case Type::Boolean: return std::get<bool>(data_) ? 1 : 0;
        case Type::String: return leadingInt(std::get<std::string>(data_));
        default: return 0;
    }
}

double Value::asDouble() const {
    switch (getType()) {
        case Type::Integer: return static_cast<double>(std::get<std::int64_t>(data_));
        case Type::Double: return std::get<double>(data_);
        case Type::Boolean: return std::get<bool>(data_) ? 1.0 : 0.0;
        case Type::String: return leadingDouble(std::get<std::string>(data_));
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (getType()) {
        case Type::Integer: return std::get<std::int64_t>(data_) != 0;
        // A NaN differs from zero and so counts as true, although asInt64 gives 0 for it.
        case Type::Double: return std::get<double>(data_) != 0.0;
        case Type::Boolean: return std::get<bool>(data_);
        case Type::String: {
            const auto& s = std::get<std::string>(data_);
            // The text is compared exactly, not read as a number: "0.0" and "False" are true.
            return !(s.empty() || s == "0" || s == "false");
        }
        default: return false;
    }
}

std::string Value::asString() const {
    switch (getType()) {
        case Type::Integer: return std::to_string(std::get<std::int64_t>(data_));
        case Type::Double: {
#if defined(__EMSCRIPTEN__)
            return shortestText(std::get<double>(data_));
#else
            char buf[64];
            // to_chars writes no terminating zero, so the length comes from r.ptr. The shortest
            // form of a double fits well within 64 characters.
            auto r = std::to_chars(buf, buf + sizeof buf, std::get<double>(data_));
            return std::string(buf, r.ptr);
#endif
        }
        case Type::Boolean: return std::get<bool>(data_) ? "true" : "false";
        case Type::String: return std::get<std::string>(data_);
        default: return {};
    }
}

const ValueVector& Value::asValueVector() const {
    static const ValueVector empty;
    const auto* v = std::get_if<ValueVector>(&data_);
    return v ? *v : empty;
}

// The former content is lost on a change of type, and references taken into it earlier dangle.
ValueVector& Value::asValueVector() {
    if (getType() != Type::Vector) data_ = ValueVector{};
    return std::get<ValueVector>(data_);
}

const ValueMap& Value::asValueMap() const {
    static const ValueMap empty;
    const auto* m = std::get_if<ValueMap>(&data_);
    return m ? *m : empty;
}

ValueMap& Value::asValueMap() {
    if (getType() != Type::Map) data_ = ValueMap{};
    return std::get<ValueMap>(data_);
}

// Looks up with find, so a missing key is not inserted. The reference is into the map or to the
// shared null value.
const Value& valueAt(const ValueMap& map, const std::string& key) {
    static const Value none;
    const auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

// Tells a missing dictionary from an empty one, which valueAt followed by asValueMap cannot: an
// empty one gives a non-null pointer.
const ValueMap* mapAt(const ValueMap& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end() || found->second.getType() != Value::Type::Map) return nullptr;
    return &found->second.asValueMap();
}

}  // namespace engine
