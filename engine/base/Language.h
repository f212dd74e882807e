#pragma once

#include <string>

namespace engine {

/// The device language as a two-letter code ("zh", "en", ...) from LC_ALL, LC_MESSAGES or LANG;
/// "en" when none is set or the value is "C"/"POSIX".
[[nodiscard]] std::string deviceLanguage();

}  // namespace engine
