/*
 * Small helpers that let the data tests look at and prepare the files in a stage's writable
 * directory without going through DataHandle. Paths are all built by `pathOf()`; the byte
 * functions use plain streams, and the table functions add the engine's property-list reader and
 * writer on top. The printer at the end serves GoogleTest's failure messages.
 */
#include "TableFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

namespace data_tests {

std::string pathOf(const testing_support::Stage& stage, const std::string& name) {
    return (stage.writableDir() / name).string();
}

std::string bytesOf(const testing_support::Stage& stage, const std::string& name) {
    std::ifstream in(pathOf(stage, name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const testing_support::Stage& stage, const std::string& name) {
    return std::filesystem::exists(pathOf(stage, name));
}

void writeBytes(const testing_support::Stage& stage, const std::string& name, const std::string& bytes) {
    std::ofstream out(pathOf(stage, name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

void writeTable(const testing_support::Stage& stage, const std::string& name, const engine::ValueMap& table) {
    writeBytes(stage, name, engine::Plist::serialize(engine::Value(table)));
}

engine::ValueMap readTable(const testing_support::Stage& stage, const std::string& name) {
    return engine::Director::getInstance()->getFileUtils().getValueMapFromFile(pathOf(stage, name));
}

engine::ValueMap defaultTable(const std::string& name) {
    // The path is relative, so FileUtils resolves it, in contrast to `readTable()`, which passes a
    // full path into the stage's directory.
    return engine::Director::getInstance()->getFileUtils().getValueMapFromFile("res/plist/" + name);
}

}  // namespace data_tests

namespace engine {

// GoogleTest finds this function by argument-dependent lookup, so it has to live in the same
// namespace as Value.
void PrintTo(const Value& value, std::ostream* out) {
    if (value.isNull()) {
        *out << "null";
        return;
    }
    const std::string text = Plist::serialize(value);
    // Leaves out the XML header before the root tag to keep messages short. If the tag is not
    // found, the whole text is printed.
    const std::size_t begin = text.find("<plist version=\"1.0\">");
    *out << (begin == std::string::npos ? text : text.substr(begin));
}

}  // namespace engine
