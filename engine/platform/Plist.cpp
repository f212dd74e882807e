#include "engine/platform/Plist.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

namespace engine {

namespace {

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

// Text of an element with comments and processing instructions between its parts removed.
std::string textOf(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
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
        std::from_chars(digits.data(), digits.data() + digits.size(), d,
                        base == 16 ? std::chars_format::hex : std::chars_format::general);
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
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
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

void write(pugi::xml_node parent, const Value& value);

void writeText(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node element = parent.append_child(name);
    // An empty text node still makes the writer emit <string></string>, as Apple's tools do.
    element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

void write(pugi::xml_node parent, const Value& value) {
    switch (value.getType()) {
        case Value::Type::Null: return;
        case Value::Type::Integer: writeText(parent, "integer", value.asString()); return;
        case Value::Type::Double: writeText(parent, "real", value.asString()); return;
        case Value::Type::Boolean: parent.append_child(value.asBool() ? "true" : "false"); return;
        case Value::Type::String: writeText(parent, "string", value.asString()); return;
        case Value::Type::Vector: {
            pugi::xml_node array = parent.append_child("array");
            for (const Value& item : value.asValueVector()) write(array, item);
            return;
        }
        case Value::Type::Map: {
            pugi::xml_node dict = parent.append_child("dict");
            for (const auto& [key, item] : value.asValueMap()) {
                if (item.isNull()) continue;
                writeText(dict, "key", key);
                write(dict, item);
            }
            return;
        }
    }
}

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
    write(plist, root);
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

}  // namespace engine
