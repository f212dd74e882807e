/*
 * Reads typed values out of JSON objects. The getters look a key up through member, return a
 * default when it is absent and call fail when the type is wrong. Nested objects become new Params
 * whose location string grows with each level, so an error names the exact place in the manifest.
 */
#include "Params.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <rapidjson/error/en.h>

namespace resgen {

// Only the address of the object is kept, so the JSON document must outlive this reader and the
// children made from it.
Params::Params(const rapidjson::Value& object, std::string where) : object_(&object), where_(std::move(where)) {
    if (!object.IsObject()) fail("is not an object");
}

const rapidjson::Value* Params::member(const char* key) const {
    const auto it = object_->FindMember(key);
    // A member whose value is JSON null still counts as present, so the getters reject it as a
    // wrong type instead of using the default.
    return it == object_->MemberEnd() ? nullptr : &it->value;
}

bool Params::has(const char* key) const { return member(key) != nullptr; }

std::string Params::string(const char* key, const std::string& fallback) const {
    const rapidjson::Value* v = member(key);
    if (!v) return fallback;
    if (!v->IsString()) fail(std::string("\"") + key + "\" is not a string");
    return {v->GetString(), v->GetStringLength()};
}

double Params::number(const char* key, double fallback) const {
    const rapidjson::Value* v = member(key);
    if (!v) return fallback;
    if (!v->IsNumber()) fail(std::string("\"") + key + "\" is not a number");
    return v->GetDouble();
}

bool Params::flag(const char* key, bool fallback) const {
    const rapidjson::Value* v = member(key);
    if (!v) return fallback;
    if (!v->IsBool()) fail(std::string("\"") + key + "\" is not true or false");
    return v->GetBool();
}

Rgba Params::color(const char* key, Rgba fallback) const {
    if (!has(key)) return fallback;
    const auto parsed = Rgba::parse(string(key));
    if (!parsed) fail(std::string("\"") + key + "\" is not a colour like #RRGGBB or #RRGGBBAA");
    return *parsed;
}

std::vector<double> Params::numbers(const char* key) const {
    std::vector<double> out;
    const rapidjson::Value* v = member(key);
    if (!v) return out;
    if (!v->IsArray()) fail(std::string("\"") + key + "\" is not an array");
    for (const auto& e : v->GetArray()) {
        if (!e.IsNumber()) fail(std::string("\"") + key + "\" holds something that is not a number");
        out.push_back(e.GetDouble());
    }
    return out;
}

std::string Params::text(const char* key, const Language* language) const {
    const rapidjson::Value* v = member(key);
    if (!v) return {};
    if (v->IsString()) return {v->GetString(), v->GetStringLength()};
    if (!v->IsObject()) fail(std::string("\"") + key + "\" is neither a string nor an object of words");
    const Params words(*v, where_ + "." + key);
    // With {"en": "Go", "zh": "Zou"}, code "zh" gives "Zou", while "fr" or a null language gives
    // "Go". If "en" is missing too, the result is empty.
    const std::string code = language ? language->code : "en";
    if (words.has(code.c_str())) return words.string(code.c_str());
    return words.string("en");
}

Params Params::child(const char* key) const {
    const rapidjson::Value* v = member(key);
    // Never returns, so v is not null below.
    if (!v) fail(std::string("has no \"") + key + "\"");
    return Params(*v, where_ + "." + key);
}

std::vector<Params> Params::children(const char* key) const {
    std::vector<Params> out;
    const rapidjson::Value* v = member(key);
    if (!v) return out;
    if (!v->IsArray()) fail(std::string("\"") + key + "\" is not an array");
    int index = 0;
    for (const auto& e : v->GetArray()) {
        // The second element of "cells" inside "strip" is located as "strip.cells[1]".
        out.emplace_back(e, where_ + "." + key + "[" + std::to_string(index++) + "]");
    }
    return out;
}

void Params::fail(const std::string& message) const { throw std::runtime_error(where_ + ": " + message); }

rapidjson::Document loadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    rapidjson::Document doc;
    // This form of Parse copies strings into the document, so the local text may go away when the
    // function returns.
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError()) {
        throw std::runtime_error(path + ": " + rapidjson::GetParseError_En(doc.GetParseError()) + " at byte " +
                                 std::to_string(doc.GetErrorOffset()));
    }
    return doc;
}

}  // namespace resgen
