#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class Value;
using ValueVector = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

/// Variant of the property-list types: null, integer, real, boolean, text, array and dictionary.
/// The `as` conversions never fail: a value that cannot convert gives the type's zero.
class Value {
public:
    enum class Type { Null, Integer, Double, Boolean, String, Vector, Map };

    Value() = default;
    Value(int v) : data_(std::int64_t{v}) {}
    Value(std::int64_t v) : data_(v) {}
    Value(double v) : data_(v) {}
    Value(float v) : data_(double{v}) {}
    Value(bool v) : data_(v) {}
    Value(const char* v) : data_(std::string(v)) {}
    Value(std::string v) : data_(std::move(v)) {}
    Value(ValueVector v) : data_(std::move(v)) {}
    Value(ValueMap v) : data_(std::move(v)) {}

    [[nodiscard]] Type getType() const { return static_cast<Type>(data_.index()); }
    [[nodiscard]] bool isNull() const { return getType() == Type::Null; }

    /// Integers as they are, reals truncated, booleans 0/1, text by its leading number; a number
    /// beyond the result's range gives the nearest limit (a NaN gives 0).
    [[nodiscard]] int asInt() const;
    [[nodiscard]] std::int64_t asInt64() const;
    [[nodiscard]] double asDouble() const;
    [[nodiscard]] float asFloat() const { return static_cast<float>(asDouble()); }
    /// Non-zero numbers are true; text is true unless "0", "false" or empty.
    [[nodiscard]] bool asBool() const;
    /// Integers in decimal, reals in shortest round-trip form, booleans "true"/"false".
    [[nodiscard]] std::string asString() const;
    /// The array, or an empty one for any other type.
    [[nodiscard]] const ValueVector& asValueVector() const;
    /// Mutable access; turns a value of another type into an empty array first.
    [[nodiscard]] ValueVector& asValueVector();
    /// The dictionary, or an empty one for any other type.
    [[nodiscard]] const ValueMap& asValueMap() const;
    /// Mutable access; turns a value of another type into an empty dictionary first.
    [[nodiscard]] ValueMap& asValueMap();

    bool operator==(const Value& other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, bool, std::string, ValueVector, ValueMap> data_;
};

/// The value under `key`, or a null value when there is none.
[[nodiscard]] const Value& valueAt(const ValueMap& map, const std::string& key);
/// The dictionary under `key`; null when there is none or the value is no dictionary.
[[nodiscard]] const ValueMap* mapAt(const ValueMap& map, const std::string& key);

}  // namespace engine
