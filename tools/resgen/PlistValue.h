#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace resgen {

/// A value of an XML property list, built in code and written out as text. Dictionaries keep
/// the order their keys were set in, so the files come out the same on every run.
class PlistValue {
public:
    enum class Type { Integer, Real, Boolean, String, Array, Dict };

    static PlistValue integer(std::int64_t v);
    static PlistValue real(double v);
    static PlistValue boolean(bool v);
    static PlistValue string(std::string v);
    static PlistValue array();
    static PlistValue dict();

    /// Sets `key` of a dictionary (replacing an earlier value); returns the value stored.
    PlistValue& set(const std::string& key, PlistValue value);
    /// Appends to an array; returns the value stored.
    PlistValue& push(PlistValue value);

    [[nodiscard]] Type type() const { return type_; }
    /// The whole document: XML declaration, doctype and the plist element around this value.
    [[nodiscard]] std::string document() const;

private:
    explicit PlistValue(Type type) : type_(type) {}
    void write(std::string& out, int depth) const;

    Type type_;
    std::int64_t integer_ = 0;
    double real_ = 0;
    bool boolean_ = false;
    std::string string_;
    std::vector<PlistValue> items_;
    std::vector<std::pair<std::string, PlistValue>> entries_;
};

}  // namespace resgen
