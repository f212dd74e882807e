/*
 * Turns the command line into option fields, going through the arguments once from left to right.
 * Flags without a value are handled in the loop itself, while the others are looked up in a table
 * of handlers that check the text and store it. Number handlers go through two range-checking
 * parsers that write their result only on success. The first bad argument ends the pass with an
 * error text, and fields set by earlier arguments keep their new values.
 */
#include "TimeServerOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace {

bool parseLong(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty()) return false;
    // strtoll reports overflow only through errno and doesn't clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The end check rejects trailing text: "80x" stops at the x. Text with no digits fails too, as
    // end then stays at its start.
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Overflow gives infinity and "nan" parses as a number; NaN would pass both range comparisons,
    // so isfinite has to catch it.
    if (*end != '\0' || !std::isfinite(v) || v < 0 || v > 3600) return false;
    out = v;
    return true;
}

}  // namespace

std::string TimeServerOptions::usage() {
    return "usage: whirligo-timeserver [options]\n"
           "Serves /webservice/v2.1/user/getServerTime.php over HTTPS on 127.0.0.1 and prints the port.\n"
           "  --port N              port to listen on (default 0: any free port)\n"
           "  --fixed \"Y-M-D H:M:S\" answer this DateTime (default: the local time now)\n"
           "  --retcode TEXT        answer this RetCode text (default 0000)\n"
           "  --retcode-number N    answer RetCode as the JSON number N\n"
           "  --malformed           answer a body that is not JSON\n"
           "  --status N            answer with HTTP status N (default 200)\n"
           "  --delay SECONDS       wait this long before answering\n"
           "  --cert FILE           certificate chain (PEM; default: the build's loopback certificate)\n"
           "  --key FILE            its private key (PEM)\n"
           "  --help                this text\n";
}

bool TimeServerOptions::parse(int argc, char** argv, std::string& error) {
    // The handlers write through this. Of --retcode and --retcode-number the later one wins,
    // because the text handler clears the number, which otherwise takes precedence.
    const std::map<std::string, std::function<bool(const std::string&)>> valued = {
        {"--port", [this](const std::string& v) {
             long long n = 0;
             if (!parseLong(v, 0, 65535, n)) return false;
             port = static_cast<int>(n);
             return true;
         }},
        {"--fixed", [this](const std::string& v) { fixed = v; return !v.empty(); }},
        {"--retcode", [this](const std::string& v) { retcode = v; retcodeNumber.reset(); return true; }},
        {"--retcode-number", [this](const std::string& v) {
             long long n = 0;
             if (!parseLong(v, -1000000000, 1000000000, n)) return false;
             retcodeNumber = n;
             return true;
         }},
        {"--status", [this](const std::string& v) {
             long long n = 0;
             if (!parseLong(v, 100, 599, n)) return false;
             status = static_cast<int>(n);
             return true;
         }},
        {"--delay", [this](const std::string& v) { return parseSeconds(v, delay); }},
        {"--cert", [this](const std::string& v) { cert = v; return !v.empty(); }},
        {"--key", [this](const std::string& v) { key = v; return !v.empty(); }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so "--help --bogus" still fails.
            help = true;
            continue;
        }
        if (arg == "--malformed") {
            malformed = true;
            continue;
        }
        // The whole argument is the key, so "--port=80" is unknown; the value must be a separate
        // argument.
        const auto it = valued.find(arg);
        if (it == valued.end()) {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The next argument is taken even if it looks like an option: "--cert --help" sets cert to
        // "--help".
        const std::string value = argv[++i];
        if (!it->second(value)) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    return true;
}
