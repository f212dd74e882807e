#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

using DumpMatch = std::function<bool(const rapidjson::Value&)>;

/// A scene dump (or any JSON file) as a document; a parse error leaves it empty.
rapidjson::Document readJsonFile(const std::string& path);
/// The first node of a dump, in drawing order, that `match` accepts; null when none does.
const rapidjson::Value* findDumpNode(const rapidjson::Value& root, const DumpMatch& match);
/// Every node that `match` accepts, in drawing order.
std::vector<const rapidjson::Value*> findDumpNodes(const rapidjson::Value& root, const DumpMatch& match);

}  // namespace testing_support
