#pragma once

#include <ostream>
#include <string>

#include "engine/base/Value.h"
#include "support/GameStage.h"

namespace data_tests {

/// Writable directory + name.
std::string pathOf(const testing_support::Stage& stage, const std::string& name);
/// The file's bytes; empty when it is missing.
std::string bytesOf(const testing_support::Stage& stage, const std::string& name);
bool exists(const testing_support::Stage& stage, const std::string& name);
/// Plain overwrite (not atomic), as a damaged or foreign file would arrive.
void writeBytes(const testing_support::Stage& stage, const std::string& name, const std::string& bytes);
/// Writes a property list with the dictionary at its root.
void writeTable(const testing_support::Stage& stage, const std::string& name, const engine::ValueMap& table);
/// The working copy as the engine reads it.
engine::ValueMap readTable(const testing_support::Stage& stage, const std::string& name);
/// A default table of the generated resources ("res/plist/" + name).
engine::ValueMap defaultTable(const std::string& name);

}  // namespace data_tests

namespace engine {
/// Failed expectations show values as property-list text.
void PrintTo(const Value& value, std::ostream* out);
}  // namespace engine
