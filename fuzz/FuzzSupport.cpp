/*
 * Shared helpers for fuzz targets: a tolerant comparison of value trees, a walk that runs the
 * conversions on each node, a way to report a failure, and the setup of a silent engine writing to
 * a temporary directory.
 */
#include "FuzzSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"

namespace fuzzing {

namespace {

bool sameReal(double a, double b) {
    // NaN never equals itself, so two NaNs are matched explicitly.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Settles equal infinities too, whose difference would be NaN and fail the comparison below.
    if (a == b) return true;
    // The tolerance is relative: around 1000 it allows a difference of about 1e-12, while zero
    // against a tiny nonzero value still differs.
    return std::fabs(a - b) <= 1e-15 * std::fmax(std::fabs(a), std::fabs(b));
}

std::string& runDir() {
    static std::string dir;
    return dir;
}

void removeRunDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing during exit.
    std::filesystem::remove_all(runDir(), ec);
}

}  // namespace

bool sameValue(const engine::Value& a, const engine::Value& b) {
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case engine::Value::Type::Double: return sameReal(a.asDouble(), b.asDouble());
        case engine::Value::Type::Vector: {
            const auto& x = a.asValueVector();
            const auto& y = b.asValueVector();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case engine::Value::Type::Map: {
            const auto& x = a.asValueMap();
            const auto& y = b.asValueMap();
            if (x.size() != y.size()) return false;
            // Walks both maps in step, so equal maps must iterate in the same order. The size
            // check above keeps j from running past its end.
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
                if (i->first != j->first || !sameValue(i->second, j->second)) return false;
            }
            return true;
        }
        default: return a == b;
    }
}

void convertAll(const engine::Value& value) {
    // Kept apart: a sum of the limits that the conversions saturate at would overflow here.
    volatile std::int64_t wide = value.asInt64();
    // Volatile keeps the compiler from discarding the stored results, which nothing else reads.
    volatile int narrow = value.asInt();
    volatile bool flag = value.asBool();
    volatile double real = value.asDouble() + value.asFloat();
    (void)wide;
    (void)narrow;
    (void)flag;
    (void)real;
    (void)value.asString().size();
    for (const auto& item : value.asValueVector()) convertAll(item);
    for (const auto& [key, item] : value.asValueMap()) convertAll(item);
}

// Does not return. Abort skips exit handlers, so the run directory stays on disk after a finding.
void finding(const std::string& why) {
    std::fprintf(stderr, "fuzz finding: %s\n", why.c_str());
    std::abort();
}

// Call once per process: runDir holds a single path, and the exit handler removes only that one.
std::string quietEngine() {
    // Every input is written to a file: in memory, a file system's write-back does not set the pace.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / "whirligo-fuzz-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so it needs the string's own writable
    // buffer.
    if (!mkdtemp(pattern.data())) finding("cannot make a temporary directory");
    runDir() = pattern + "/";
    // Registered after runDir has created its static string: exit work runs in reverse order, so
    // the handler still finds the path alive.
    std::atexit(removeRunDir);
    auto* director = engine::Director::getInstance();
    director->logger().setConsole(engine::Logger::Console::Off);
    director->getFileUtils().setWritablePath(runDir());
    return runDir();
}

}  // namespace fuzzing
