/*
 * Loads JSON and searches a dump's tree depth first, each node before its children; both finders
 * share one recursive walk.
 */
#include "support/DumpJson.h"

#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

void collect(const rapidjson::Value& node, const DumpMatch& match, std::vector<const rapidjson::Value*>& found) {
    if (match(node)) found.push_back(&node);
    // A node without a children array is a leaf. HasMember comes first because rapidjson's
    // operator[] asserts on a missing name.
    if (!node.IsObject() || !node.HasMember("children") || !node["children"].IsArray()) return;
    for (const auto& child : node["children"].GetArray()) collect(child, match, found);
}

}  // namespace

rapidjson::Document readJsonFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    return doc;
}

const rapidjson::Value* findDumpNode(const rapidjson::Value& root, const DumpMatch& match) {
    const std::vector<const rapidjson::Value*> found = findDumpNodes(root, match);
    return found.empty() ? nullptr : found.front();
}

// The pointers lead into `root`, so its document must outlive them and stay unchanged.
std::vector<const rapidjson::Value*> findDumpNodes(const rapidjson::Value& root, const DumpMatch& match) {
    std::vector<const rapidjson::Value*> found;
    collect(root, match, found);
    return found;
}

}  // namespace testing_support
