#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

/// The loopback time service as a child process on a free port, stopped (SIGTERM, then
/// waited for) when this goes away.
class TimeServerProcess {
public:
    /// Starts `program` with `args` and "--port 0", and reads the port it prints.
    TimeServerProcess(const std::string& program, const std::vector<std::string>& args);
    ~TimeServerProcess();
    TimeServerProcess(const TimeServerProcess&) = delete;
    TimeServerProcess& operator=(const TimeServerProcess&) = delete;

    /// -1 when the server did not start.
    [[nodiscard]] int port() const { return port_; }
    /// "https://127.0.0.1:<port>".
    [[nodiscard]] std::string baseUrl() const;

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

}  // namespace testing_support
