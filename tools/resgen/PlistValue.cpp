/*
 * Builds a property list as a tree of typed values and turns it into XML text. Factory functions
 * fix each value's type, set and push grow dictionaries and arrays, and document wraps the
 * recursive output of write in the XML header and closing tag. The type chosen at creation decides
 * which field write reads and whether set or push is accepted; calling either on the wrong type
 * throws std::logic_error.
 */
#include "PlistValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace resgen {

namespace {

// Works on one source character at a time, so the ampersand of an inserted entity is not escaped
// again: "R&D" becomes "R&amp;D". Quotes stay as they are because the result is only placed
// between tags, not inside attributes. Bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

}  // namespace

PlistValue PlistValue::integer(std::int64_t v) {
    PlistValue p(Type::Integer);
    p.integer_ = v;
    return p;
}

PlistValue PlistValue::real(double v) {
    PlistValue p(Type::Real);
    p.real_ = v;
    return p;
}

PlistValue PlistValue::boolean(bool v) {
    PlistValue p(Type::Boolean);
    p.boolean_ = v;
    return p;
}

PlistValue PlistValue::string(std::string v) {
    PlistValue p(Type::String);
    p.string_ = std::move(v);
    return p;
}

PlistValue PlistValue::array() { return PlistValue(Type::Array); }
PlistValue PlistValue::dict() { return PlistValue(Type::Dict); }

// Keys stay unique and keep the order of their first insertion: setting a, b, then a again
// replaces the first value but still writes a before b. The returned reference points into this
// value's own storage, so a nested dictionary can be filled in place.
PlistValue& PlistValue::set(const std::string& key, PlistValue value) {
    if (type_ != Type::Dict) throw std::logic_error("set on a property-list value that is not a dictionary");
    for (auto& [k, v] : entries_) {
        if (k == key) {
            v = std::move(value);
            return v;
        }
    }
    entries_.emplace_back(key, std::move(value));
    return entries_.back().second;
}

PlistValue& PlistValue::push(PlistValue value) {
    if (type_ != Type::Array) throw std::logic_error("push on a property-list value that is not an array");
    items_.push_back(std::move(value));
    return items_.back();
}

// Each value indents its own first line and ends with a newline, so callers add neither.
// Containers pass depth + 1 to their children and indent again only for the closing tag.
void PlistValue::write(std::string& out, int depth) const {
    indent(out, depth);
    switch (type_) {
        case Type::Integer: out += "<integer>" + std::to_string(integer_) + "</integer>\n"; break;
        case Type::Real: {
            // whole amounts keep a ".0" so every reader sees a real, never an integer; others
            // take the shortest text that reads back as the same double
            char text[64];
            // The 1e15 limit also bounds the "%.1f" text to 15 digits, a sign and ".0", which fits
            // the buffer; 3 gives "3.0", while 0.25 takes the other branch.
            if (std::floor(real_) == real_ && std::fabs(real_) < 1e15) {
                std::snprintf(text, sizeof text, "%.1f", real_);
            } else {
                *std::to_chars(text, text + sizeof text - 1, real_).ptr = '\0';
            }
            out += std::string("<real>") + text + "</real>\n";
            break;
        }
        case Type::Boolean: out += boolean_ ? "<true/>\n" : "<false/>\n"; break;
        case Type::String: out += "<string>" + escaped(string_) + "</string>\n"; break;
        case Type::Array:
            if (items_.empty()) {
                out += "<array/>\n";
                break;
            }
            out += "<array>\n";
            for (const auto& item : items_) item.write(out, depth + 1);
            indent(out, depth);
            out += "</array>\n";
            break;
        case Type::Dict:
            if (entries_.empty()) {
                out += "<dict/>\n";
                break;
            }
            out += "<dict>\n";
            for (const auto& [key, value] : entries_) {
                // The key needs its own indent here, as write indents only the value on the line
                // after it.
                indent(out, depth + 1);
                out += "<key>" + escaped(key) + "</key>\n";
                value.write(out, depth + 1);
            }
            indent(out, depth);
            out += "</dict>\n";
            break;
    }
}

// The header declares UTF-8 and strings are copied without conversion, so they must already be
// UTF-8. The root is written at depth 0, level with the plist tag.
std::string PlistValue::document() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    write(out, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace resgen
