#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace testing_support {

/// Everything the game stores in a writable directory, for comparing before and after: one
/// entry "pref:KEY" -> "kind value" per row of the preferences table (read through a connection
/// of its own) and one entry "file:NAME" -> contents per property list.
std::map<std::string, std::string> storeSnapshot(const std::filesystem::path& writableDir);

}  // namespace testing_support
