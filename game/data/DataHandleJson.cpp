#include "data/DataHandle.h"

#include <cmath>

#include <rapidjson/document.h>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"

namespace {

// Far deeper than any reply or table of the game; bounds the recursion of the conversion.
constexpr int kMaxDepth = 256;

}  // namespace

engine::Value DataHandle::readJson(const std::string& fileName) {
    const engine::FileUtils& files = engine::Director::getInstance()->getFileUtils();
    const std::string path = files.fullPathForFilename(fileName);
    engine::log("jsonpath%s", path.c_str());
    if (path.empty()) return valueFromJsonString("");
    return valueFromJsonString(files.getStringFromFile(path));
}

engine::Value DataHandle::valueFromJsonString(const std::string& json) {
    rapidjson::Document document;
    // The iterative parser accepts exactly what the default one does, without recursing once
    // per nesting level, so hostile text cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (document.HasParseError()) {
        engine::warn("string 转 json 失败");
        return {};
    }
    return valueFromJsonValue(document);
}

engine::Value DataHandle::valueFromJsonValue(const rapidjson::Value& json) {
    bool tooDeep = false;
    engine::Value value = jsonToValue(json, 0, tooDeep);
    if (tooDeep) {
        engine::warn("DataHandle: JSON nested deeper than %d levels; read as nothing", kMaxDepth);
        return {};
    }
    return value;
}

engine::Value DataHandle::jsonToValue(const rapidjson::Value& json, int depth, bool& tooDeep) {
    if (depth > kMaxDepth) {
        tooDeep = true;
        return {};
    }
    if (json.IsNull()) return {};
    if (json.IsObject()) {
        engine::ValueMap map;
        for (auto member = json.MemberBegin(); member != json.MemberEnd() && !tooDeep; ++member) {
            std::string name(member->name.GetString(), member->name.GetStringLength());
            map[std::move(name)] = jsonToValue(member->value, depth + 1, tooDeep);
        }
        return engine::Value(std::move(map));
    }
    if (json.IsArray()) {
        engine::ValueVector vector;
        vector.reserve(json.Size());
        for (auto element = json.Begin(); element != json.End() && !tooDeep; ++element) {
            vector.push_back(jsonToValue(*element, depth + 1, tooDeep));
        }
        return engine::Value(std::move(vector));
    }
    if (json.IsString()) return engine::Value(std::string(json.GetString(), json.GetStringLength()));
    if (json.IsInt()) return engine::Value(json.GetInt());
    if (json.IsBool()) return engine::Value(json.GetBool());
    // RapidJSON 1.1 reads some numbers past the double range (2e308) as infinite instead of
    // failing; JSON has no such number, so it reads like any other number that does not fit.
    if (json.IsDouble() && std::isfinite(json.GetDouble())) return engine::Value(json.GetDouble());
    return {};
}
