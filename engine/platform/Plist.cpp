#include "engine/platform/Plist.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <utility>

#include "engine/base/Logger.h"

namespace engine {

namespace {

// Reads a double as std::from_chars does. The browser build's libc++ has no from_chars for
// doubles, so there it is strtod on the same text, refusing what from_chars would not read.
std::from_chars_result readDouble(std::string_view s, double& d, bool hex) {
#if defined(__EMSCRIPTEN__)
    if (s.empty() || s.front() == '+' || (s.front() == '-' && s.size() > 1 && s[1] == '+') ||
        std::isspace(static_cast<unsigned char>(s.front()))) {
        return {s.data(), std::errc::invalid_argument};
    }
    // strtod would read "0x..." as hexadecimal; from_chars's general format stops after the 0.
    const std::size_t sign = s.front() == '-' ? 1 : 0;
    if (!hex && s.size() > sign + 1 && s[sign] == '0' && (s[sign + 1] == 'x' || s[sign + 1] == 'X')) {
        d = sign ? -0.0 : 0.0;
        return {s.data() + sign + 1, std::errc()};
    }
    const std::string text = (hex ? "0x" : "") + std::string(s);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    const std::size_t used = static_cast<std::size_t>(end - text.c_str()) - (hex ? 2 : 0);
    if (end == text.c_str() || (hex && end <= text.c_str() + 2)) return {s.data(), std::errc::invalid_argument};
    // Out of range is a result of infinity or zero; a subnormal is a value. As from_chars, an
    // out-of-range read leaves `d` as it was.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return {s.data() + used, std::errc::result_out_of_range};
    d = v;
    return {s.data() + used, std::errc()};
#else
    return std::from_chars(s.data(), s.data() + s.size(), d, hex ? std::chars_format::hex : std::chars_format::general);
#endif
}

// Deeper nesting than this is no game data; refusing it keeps a hostile file from exhausting
// the stack in the recursive reader.
constexpr int kMaxDepth = 256;

enum class Outcome { Ok, Skip, Fail };

struct Reader {
    std::string error;

    Outcome fail(const std::string& why) {
        error = why;
        return Outcome::Fail;
    }

    Outcome read(const pugi::xml_node& node, Value& out, int depth);
    Outcome readDict(const pugi::xml_node& node, Value& out, int depth);
    Outcome readArray(const pugi::xml_node& node, Value& out, int depth);
    Outcome readInteger(const pugi::xml_node& node, Value& out);
    Outcome readReal(const pugi::xml_node& node, Value& out);
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The code point of the UTF-8 sequence at `at` and its length in bytes; kNotUtf8 with the
// length of the ill-formed part when there is none (overlong forms, surrogates and values past
// U+10FFFF are ill-formed too).
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s, std::size_t at) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {kNotUtf8, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= s.size() || byte(at + i) < low || byte(at + i) > high) return {kNotUtf8, i};
        cp = cp << 6 | (byte(at + i) & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return {cp, length};
}

// XML 1.0's characters: tab, newline, carriage return and U+0020 up, less U+FFFE and U+FFFF.
bool xmlCarries(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Replaces in `text` each character XML cannot carry, and each ill-formed UTF-8 sequence (its
// maximal part, as Unicode recommends and Python's "replace" decoding does), by U+FFFD; true when
// it replaced any, counted in `replaced`. Text that needs nothing is not copied.
bool makeCarriable(std::string& text, std::size_t& replaced) {
    std::string out;
    bool changed = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x80) {
            if (changed) out += static_cast<char>(c);
            ++at;
            continue;
        }
        const auto [cp, length] = decodeUtf8(text, at);
        if (xmlCarries(cp)) {
            if (changed) out.append(text, at, length);
        } else {
            if (!changed) out.assign(text, 0, at);
            changed = true;
            out.append(kReplacement);
            ++replaced;
        }
        at += length;
    }
    if (changed) text = std::move(out);
    return changed;
}

// Text of an element with comments and processing instructions between its parts removed, in
// the form the writer gives it, so that whatever is read is written back unchanged.
std::string textOf(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return Plist::carriable(std::move(text));
}

std::string trimmed(const std::string& s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isXmlSpace(s[begin])) ++begin;
    while (end > begin && isXmlSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

// Base64 in <data> is usually wrapped over several indented lines; its text without the
// whitespace is what a reader of the value wants.
std::string withoutSpace(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (!isXmlSpace(c)) out += c;
    }
    return out;
}

std::string nodeLabel(const pugi::xml_node& node) {
    return "<" + std::string(node.name()) + "> at offset " + std::to_string(node.offset_debug());
}

Outcome Reader::read(const pugi::xml_node& node, Value& out, int depth) {
    if (depth > kMaxDepth) return fail("nesting deeper than " + std::to_string(kMaxDepth));
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0) return readDict(node, out, depth);
    if (std::strcmp(name, "array") == 0) return readArray(node, out, depth);
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0) {
        out = Value(textOf(node));
        return Outcome::Ok;
    }
    if (std::strcmp(name, "data") == 0) {
        out = Value(withoutSpace(textOf(node)));
        return Outcome::Ok;
    }
    if (std::strcmp(name, "integer") == 0) return readInteger(node, out);
    if (std::strcmp(name, "real") == 0) return readReal(node, out);
    if (std::strcmp(name, "true") == 0) {
        out = Value(true);
        return Outcome::Ok;
    }
    if (std::strcmp(name, "false") == 0) {
        out = Value(false);
        return Outcome::Ok;
    }
    return Outcome::Skip;
}

Outcome Reader::readDict(const pugi::xml_node& node, Value& out, int depth) {
    ValueMap map;
    std::string key;
    bool haveKey = false;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        bool isKey = std::strcmp(child.name(), "key") == 0;
        if (!haveKey) {
            if (isKey) {
                key = textOf(child);
                haveKey = true;
                continue;
            }
            Value ignored;
            Outcome o = read(child, ignored, depth + 1);
            if (o == Outcome::Fail) return o;
            if (o == Outcome::Ok) return fail("value without a key: " + nodeLabel(child));
            continue;
        }
        if (isKey) return fail("key '" + key + "' has no value: " + nodeLabel(child));
        Value value;
        Outcome o = read(child, value, depth + 1);
        if (o == Outcome::Fail) return o;
        if (o == Outcome::Ok) map[key] = std::move(value);
        haveKey = false;
    }
    if (haveKey) return fail("key '" + key + "' has no value at the end of " + nodeLabel(node));
    out = Value(std::move(map));
    return Outcome::Ok;
}

Outcome Reader::readArray(const pugi::xml_node& node, Value& out, int depth) {
    ValueVector items;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        Value value;
        Outcome o = read(child, value, depth + 1);
        if (o == Outcome::Fail) return o;
        if (o == Outcome::Ok) items.push_back(std::move(value));
    }
    out = Value(std::move(items));
    return Outcome::Ok;
}

Outcome Reader::readInteger(const pugi::xml_node& node, Value& out) {
    std::string text = trimmed(textOf(node));
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    // Magnitudes go through uint64 so that INT64_MIN and the unsigned range both parse.
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (digits.empty() || ptr != digits.data() + digits.size() || ec == std::errc::invalid_argument) {
        return fail("bad integer '" + text + "': " + nodeLabel(node));
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (ec == std::errc::result_out_of_range || (negative ? magnitude > kMax + 1 : magnitude > kMax)) {
        // Out of int64's range (plistlib writes up to 2^64 - 1): keep the nearest real rather
        // than a wrapped or clamped integer.
        double d = 0;
        readDouble(digits, d, base == 16);
        out = Value(negative ? -d : d);
        return Outcome::Ok;
    }
    std::int64_t v = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    out = Value(v);
    return Outcome::Ok;
}

Outcome Reader::readReal(const pugi::xml_node& node, Value& out) {
    std::string text = trimmed(textOf(node));
    std::string_view s = text;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d = 0;
    auto [ptr, ec] = readDouble(s, d, false);
    // A real too large or too small for a double still has a nearest value; only junk fails.
    if (s.empty() || ptr != s.data() + s.size() || ec == std::errc::invalid_argument) {
        return fail("bad real '" + text + "': " + nodeLabel(node));
    }
    out = Value(d);
    return Outcome::Ok;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

struct Writer {
    std::size_t replaced = 0;

    // An empty text node still makes the writer emit <string></string>, as Apple's tools do.
    static void element(pugi::xml_node parent, const char* name, const std::string& text) {
        parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
    }

    void writeDict(pugi::xml_node parent, const ValueMap& map) {
        pugi::xml_node dict = parent.append_child("dict");
        std::set<std::string> changedKeys;
        for (const auto& [key, item] : map) {
            if (item.isNull()) continue;
            std::string clean = key;
            if (makeCarriable(clean, replaced)) {
                // A changed key that now equals another would make the dictionary ambiguous.
                auto other = map.find(clean);
                if ((other != map.end() && !other->second.isNull()) || !changedKeys.insert(clean).second) continue;
            }
            element(dict, "key", clean);
            write(dict, item);
        }
    }

    void write(pugi::xml_node parent, const Value& value) {
        switch (value.getType()) {
            case Value::Type::Null: return;
            case Value::Type::Integer: element(parent, "integer", value.asString()); return;
            case Value::Type::Double: element(parent, "real", value.asString()); return;
            case Value::Type::Boolean: parent.append_child(value.asBool() ? "true" : "false"); return;
            case Value::Type::String: {
                std::string text = value.asString();
                makeCarriable(text, replaced);
                element(parent, "string", text);
                return;
            }
            case Value::Type::Vector: {
                pugi::xml_node array = parent.append_child("array");
                for (const Value& item : value.asValueVector()) write(array, item);
                return;
            }
            case Value::Type::Map: writeDict(parent, value.asValueMap()); return;
        }
    }
};

}  // namespace

bool Plist::parse(const std::string& xml, Value& out, std::string* error) {
    out = Value();
    auto report = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    pugi::xml_document doc;
    // Whitespace-only text is kept: <string> </string> is a space, not an empty string.
    pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!parsed) {
        return report(std::string(parsed.description()) + " at offset " + std::to_string(parsed.offset));
    }
    pugi::xml_node plist = doc.document_element();
    if (std::strcmp(plist.name(), "plist") != 0) return report("the root element is not <plist>");
    pugi::xml_node root = plist.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
    if (!root) return report("<plist> holds no value");
    Reader reader;
    Value value;
    Outcome o = reader.read(root, value, 0);
    if (o == Outcome::Fail) return report(reader.error);
    if (o == Outcome::Skip) return report("unknown root element " + nodeLabel(root));
    out = std::move(value);
    return true;
}

std::string Plist::serialize(const Value& root) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    doc.append_child(pugi::node_doctype)
        .set_value("plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    pugi::xml_node plist = doc.append_child("plist");
    plist.append_attribute("version") = "1.0";
    Writer out;
    out.write(plist, root);
    if (out.replaced > 0) {
        warn("Plist: %zu characters that XML cannot carry (control characters, bytes that are not UTF-8) "
             "written as U+FFFD",
             out.replaced);
    }
    StringWriter writer;
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    // A raw carriage return would come back as a newline (XML folds line ends on reading), so it
    // goes out as a reference; the writer's own line ends are all plain newlines.
    std::string& text = writer.text;
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at)) {
        text.replace(at, 1, "&#13;");
    }
    return std::move(text);
}

std::string Plist::carriable(std::string text) {
    std::size_t replaced = 0;
    makeCarriable(text, replaced);
    return text;
}

}  // namespace engine
