#pragma once

#include <optional>
#include <string>

/// The time server's command line.
struct TimeServerOptions {
    /// 0: any free port.
    int port = 0;
    /// The "DateTime" to answer, as given; empty: the local time now.
    std::string fixed;
    /// "RetCode" as text; ignored when `retcodeNumber` is set.
    std::string retcode = "0000";
    /// "RetCode" as a JSON number instead of text.
    std::optional<long long> retcodeNumber;
    /// Answer a body that is not JSON.
    bool malformed = false;
    /// HTTP status of the time reply.
    int status = 200;
    /// Seconds to wait before answering the time reply.
    double delay = 0;
    std::string cert;
    std::string key;
    bool help = false;

    /// Fills the options from argv; false with `error` set on a bad option.
    bool parse(int argc, char** argv, std::string& error);
    [[nodiscard]] static std::string usage();
};
