#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace testing_support {

/// Everything the game stores in a writable directory, for comparing before and after: one
/// entry "pref:KEY" -> "kind value" per row of the preferences table (read through a connection
/// of its own) and one entry "file:NAME" -> contents per property list.
std::map<std::string, std::string> storeSnapshot(const std::filesystem::path& writableDir);

/// The entries of two snapshots that differ, one line "name: before -> after" each (values cut
/// to 80 characters), leaving out the `ignored` names; empty when they agree. An absent key reads
/// as its default, so an absent number and a stored zero count as the same.
std::string storeDifferences(const std::map<std::string, std::string>& before,
                             const std::map<std::string, std::string>& after,
                             const std::set<std::string>& ignored = {});

}  // namespace testing_support
