#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/LogFile.h"

namespace engine {

/// Printf-style log line through the director's logger: what the game is doing (paths, times,
/// steps). It goes to the hook and the log file; the console shows it only when verbose.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// Printf-style line that reports a failure: a file that cannot be read or written, malformed
/// data, a refused value, a service that is unavailable, a change that is not saved. The
/// console shows it as well.
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Where log lines go: a hook that tests use to read them (every line, as written), a log file
/// (every line, with its time and level) and standard error (by level). The file and standard
/// error get control characters as "\xNN", so that text from data cannot act on a terminal or
/// split a line. Main thread only, like everything that logs.
class Logger {
public:
    enum class Level { Info, Warning };
    /// What standard error shows.
    enum class Console { Off, Warnings, Everything };
    using Hook = std::function<void(const std::string& line)>;

    Logger() = default;
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void write(const std::string& line, Level level = Level::Info);
    /// Replaces the hook; an empty hook removes it.
    void setHook(Hook hook) { hook_ = std::move(hook); }
    /// Warnings by default.
    void setConsole(Console console) { console_ = console; }
    [[nodiscard]] Console getConsole() const { return console_; }

    /// Also keeps every line in `path`, bounded as LogFile says; false (with a warning) when it
    /// cannot be opened. Replaces a file opened before.
    bool openFile(const std::string& path, std::size_t limit = LogFile::kDefaultLimit);
    /// Writes and closes the log file.
    void closeFile();
    /// Writes buffered lines to the log file now (going to the background, quitting).
    void flush();
    /// Writes buffered lines once they are a second old; cheap enough to call every frame.
    void flushIfDue();

private:
    bool shownRecently(const std::string& line);
    /// The reason the file closed itself, which drops it; empty while it is open.
    std::string takeFailure();
    void report(const std::string& failure);

    Hook hook_;
    Console console_ = Console::Warnings;
    std::unique_ptr<LogFile> file_;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> shown_;
};

}  // namespace engine
