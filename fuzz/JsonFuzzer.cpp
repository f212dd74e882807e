// JSON text as a server reply or a damaged resource brings it, through valueFromJsonString.
#include <cstddef>
#include <cstdint>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "FuzzSupport.h"
#include "data/DataHandle.h"

namespace {

// Recurses depth first, so the call depth equals the nesting depth of the value, and each nested
// container is closed before its parent goes on.
void writeJson(const engine::Value& value, rapidjson::Writer<rapidjson::StringBuffer>& out) {
    switch (value.getType()) {
        case engine::Value::Type::Null: out.Null(); break;
        case engine::Value::Type::Integer: out.Int(value.asInt()); break;
        case engine::Value::Type::Double: out.Double(value.asDouble()); break;
        case engine::Value::Type::Boolean: out.Bool(value.asBool()); break;
        case engine::Value::Type::String: {
            const std::string& text = value.asString();
            out.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
            break;
        }
        case engine::Value::Type::Vector:
            out.StartArray();
            for (const auto& item : value.asValueVector()) writeJson(item, out);
            out.EndArray();
            break;
        case engine::Value::Type::Map:
            out.StartObject();
            for (const auto& [key, item] : value.asValueMap()) {
                out.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
                writeJson(item, out);
            }
            out.EndObject();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    DataHandle& data = *DataHandle::getInstance();
    // The input carries no terminating zero, so the copy is bounded by `size`.
    const engine::Value value = data.valueFromJsonString(std::string(reinterpret_cast<const char*>(bytes), size));
    fuzzing::convertAll(value);
    // Only a null at the top ends the input here; nulls inside arrays and objects go through the
    // round trip like other items.
    if (value.isNull()) return 0;
    // Written back as JSON, the value must convert to itself: nothing is lost or made up.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writeJson(value, writer);
    const engine::Value again = data.valueFromJsonString(std::string(buffer.GetString(), buffer.GetSize()));
    // The comparison is on values, not on text: spacing in the input may differ from what
    // writeJson produced, and reals may differ in their last bits. The finding carries the
    // rewritten text, not the original input.
    if (!fuzzing::sameValue(value, again)) fuzzing::finding("a value changed on its way back through JSON: " +
                                                           std::string(buffer.GetString(), buffer.GetSize()));
    return 0;
}
