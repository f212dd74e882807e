#include "engine/base/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "engine/base/Director.h"

namespace engine {

namespace {

// A failure that repeats on every refresh (an unreachable server every 5 s) would bury the
// console again; the file and the hook still get each one.
constexpr auto kRepeatQuiet = std::chrono::seconds(60);
constexpr std::size_t kRememberedWarnings = 64;

std::string format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, args);
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

// Control characters from data (a picture name in an edited table) would act on the terminal
// or split a line of the file: they are written as \xNN.
std::string escaped(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
            continue;
        }
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02x", byte);
        out += code;
    }
    return out;
}

// Real time, not the engine's clock: tests and scripts fix that one, and the file is read by
// people matching it against what happened when.
std::string fileLine(const std::string& line, Logger::Level level) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return stamp + std::string(level == Logger::Level::Warning ? "warning " : "info    ") + line;
}

}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string line = format(fmt, args);
    va_end(args);
    Director::getInstance()->logger().write(line, Logger::Level::Info);
}

void warn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string line = format(fmt, args);
    va_end(args);
    Director::getInstance()->logger().write(line, Logger::Level::Warning);
}

Logger::~Logger() { closeFile(); }

void Logger::write(const std::string& line, Level level) {
    const bool warning = level == Level::Warning;
    const std::string shown = escaped(line);
    if (console_ == Console::Everything || (console_ == Console::Warnings && warning && !shownRecently(line))) {
        std::fprintf(stderr, "%s\n", shown.c_str());
    }
    std::string failure;
    if (file_) {
        file_->append(fileLine(shown, level));
        // A failure line is worth a write of its own: it is often the last before a crash.
        if (warning) file_->flush();
        failure = takeFailure();
    }
    if (hook_) hook_(line);
    report(failure);
}

bool Logger::shownRecently(const std::string& line) {
    const auto now = std::chrono::steady_clock::now();
    if (shown_.size() >= kRememberedWarnings) shown_.clear();
    auto [it, added] = shown_.try_emplace(line, now);
    if (added || now - it->second >= kRepeatQuiet) {
        it->second = now;
        return false;
    }
    return true;
}

bool Logger::openFile(const std::string& path, std::size_t limit) {
    file_ = std::make_unique<LogFile>(path, limit);
    const std::string failure = takeFailure();
    report(failure);
    return failure.empty();
}

void Logger::closeFile() { file_.reset(); }

void Logger::flush() {
    if (!file_) return;
    file_->flush();
    report(takeFailure());
}

void Logger::flushIfDue() {
    if (!file_) return;
    file_->flushIfDue();
    report(takeFailure());
}

std::string Logger::takeFailure() {
    if (!file_ || file_->isOpen()) return {};
    std::string why = file_->error();
    file_.reset();
    return why;
}

// Once the file is gone, so that the line reaches the hook and the console like any other and
// cannot fail in its turn.
void Logger::report(const std::string& failure) {
    if (!failure.empty()) write("Logger: " + failure + "; no log file is kept", Level::Warning);
}

}  // namespace engine
