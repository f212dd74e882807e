#pragma once

#include <functional>
#include <string>

namespace engine {

/// Printf-style log line to standard error, through the director's logger.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Where log lines go: standard error, and a hook that tests use to read them.
class Logger {
public:
    using Hook = std::function<void(const std::string& line)>;

    void write(const std::string& line);
    /// Replaces the hook; an empty hook removes it.
    void setHook(Hook hook) { hook_ = std::move(hook); }
    /// Standard error on or off (the hook still sees every line).
    void setEchoToStderr(bool on) { echo_ = on; }

private:
    Hook hook_;
    bool echo_ = true;
};

}  // namespace engine
