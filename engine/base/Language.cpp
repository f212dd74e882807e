/*
 * Takes the language from the first locale variable that yields one, in the order listed, so
 * "zh_CN.UTF-8" gives "zh".
 */
#include "engine/base/Language.h"

#include <cctype>
#include <cstdlib>

namespace engine {

std::string deviceLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string s(v);
        if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return "en";
        std::string code;
        for (char c : s) {
            if (!std::isalpha(static_cast<unsigned char>(c))) break;
            code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // A value starting with a non-letter leaves no code, and the next variable is tried.
        if (!code.empty()) return code;
    }
    return "en";
}

}  // namespace engine
