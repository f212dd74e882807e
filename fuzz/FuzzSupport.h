#pragma once

#include <string>

#include "engine/base/Value.h"

namespace fuzzing {

/// Equal values, where two NaNs count as equal and reals may differ in their last bits.
bool sameValue(const engine::Value& a, const engine::Value& b);
/// Every conversion of every value inside `value`, so that the sanitizers see them all.
void convertAll(const engine::Value& value);
/// Ends the run as a finding, with the reason on standard error.
[[noreturn]] void finding(const std::string& why);
/// A fresh writable directory for the whole run, with the engine's log kept quiet.
std::string quietEngine();

}  // namespace fuzzing
