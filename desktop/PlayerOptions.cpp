/*
 * Turns the command line into option fields in one pass from left to right. Plain flags set a bool
 * in the loop itself, while an option with a value is looked up in a table of handlers, which
 * check the next argument and store it. The first unknown option, missing value or rejected value
 * ends the pass with a message, and fields set before it keep their new values. When an option is
 * repeated, the last one wins.
 */
#include "PlayerOptions.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

namespace {

// strtoll stops at the first character it can't use, so the text is a number only if it stopped at
// the terminator: "12" passes, "12x" stops at the x and fails. A leading minus sign is accepted
// here; callers that need a range check it themselves.
bool parseNumber(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

// The match is exact and case-sensitive, and on any other word `out` keeps the value it had.
bool parseSwitch(const std::string& text, const char* on, const char* off, bool& out) {
    if (text == on) {
        out = true;
        return true;
    }
    if (text == off) {
        out = false;
        return true;
    }
    return false;
}

}  // namespace

// The defaults are written out by hand. Those for the size, the network and the advertisement
// repeat the initial values in the struct, so a change to one must be made in both.
std::string PlayerOptions::usage() {
    return "usage: whirligo-player [options]\n"
           "  --headless            run without a window\n"
           "  --render              draw every frame headless too, as a window does\n"
           "  --frames N            run N frames of 1/60 s, then quit\n"
           "  --script FILE         run a scenario script (see README), then quit\n"
           "  --screenshot FILE     save a PNG of the last frame when the run ends\n"
           "  --dump FILE           save the scene tree as JSON when the run ends\n"
           "  --data-dir DIR        where the player's data lives (default $XDG_DATA_HOME/whirligo)\n"
           "  --resources DIR       the resource tree (default: the one the build made)\n"
           "  --size WxH            frame size in pixels (default 432x768)\n"
           "  --clock \"Y-M-D H:M:S\" start the clock at this local time; it then advances with the frames\n"
           "  --seed N              seed the random source\n"
           "  --network on|off      network available (default on)\n"
           "  --ad ready|none       a video advertisement is ready (default ready)\n"
           "  --time-url URL        the server-time service\n"
           "  --time-ca FILE        certificate authority for the server-time service\n"
           "  --lang CODE           the device language (zh, en, de, ru, fr, pt, es; others mean en),\n"
           "                        overriding LC_ALL and LANG\n"
           "  --renderer gl|cpu     draw with OpenGL ES 2 or on the CPU (default: in a window, OpenGL\n"
           "                        ES 2 where a GPU draws it, else the CPU; headless, the CPU)\n"
           "  --verbose             print every log line, not only warnings and errors\n"
           "  --help                this text\n";
}

bool PlayerOptions::parse(int argc, char** argv, std::string& error) {
    using Handler = std::function<bool(const std::string&)>;
    // A handler returns false to reject its value. The numeric ones use a comma expression so that
    // the field is assigned only after the range check has passed; the text ones assign first, so
    // an empty value clears the field and then fails.
    const std::map<std::string, Handler> withValue = {
        {"--frames", [this](const std::string& v) { long long n; return parseNumber(v, n) && n >= 0 && (frames = static_cast<long>(n), true); }},
        {"--script", [this](const std::string& v) { script = v; return !v.empty(); }},
        {"--screenshot", [this](const std::string& v) { screenshot = v; return !v.empty(); }},
        {"--dump", [this](const std::string& v) { dump = v; return !v.empty(); }},
        {"--data-dir", [this](const std::string& v) { dataDir = v; return !v.empty(); }},
        {"--resources", [this](const std::string& v) { resources = v; return !v.empty(); }},
        {"--size", [this](const std::string& v) {
             // For "432x768" the x is at index 3, so the parts are "432" and "768". A second x
             // ends up in the height part and makes it fail.
             const auto x = v.find('x');
             long long w = 0, h = 0;
             if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h)) return false;
             // The range is checked before narrowing to int, and both fields are set together, so
             // a bad height leaves the width alone too.
             if (w < 16 || h < 16 || w > 8192 || h > 8192) return false;
             width = static_cast<int>(w);
             height = static_cast<int>(h);
             return true;
         }},
        {"--clock", [this](const std::string& v) { clock = v; return !v.empty(); }},
        {"--seed", [this](const std::string& v) { long long n; return parseNumber(v, n) && n >= 0 && (seed = static_cast<unsigned long long>(n), true); }},
        {"--network", [this](const std::string& v) { return parseSwitch(v, "on", "off", network); }},
        {"--ad", [this](const std::string& v) { return parseSwitch(v, "ready", "none", adReady); }},
        {"--time-url", [this](const std::string& v) { timeUrl = v; return !v.empty(); }},
        {"--time-ca", [this](const std::string& v) { timeCa = v; return !v.empty(); }},
        {"--lang", [this](const std::string& v) { lang = v; return !v.empty(); }},
        {"--renderer", [this](const std::string& v) { rendererChosen = true; return parseSwitch(v, "gl", "cpu", gl); }},
    };
    // argv[0] is the program's name, so options start at 1.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help doesn't end the pass: a bad option after it still makes the parse fail.
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        if (arg == "--headless") {
            headless = true;
            continue;
        }
        if (arg == "--render") {
            render = true;
            continue;
        }
        if (arg == "--verbose") {
            verbose = true;
            continue;
        }
        auto it = withValue.find(arg);
        if (it == withValue.end()) {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // Stepping i here consumes the value, so it isn't read as an option of its own, even when
        // it starts with dashes: "--dump --help" stores "--help" as the file name.
        const std::string value = argv[++i];
        if (!it->second(value)) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    return true;
}
