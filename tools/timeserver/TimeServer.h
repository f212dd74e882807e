#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "TimeServerOptions.h"

namespace httplib {
class SSLServer;
}

/// The loopback server-time service: answers the time path over HTTPS on 127.0.0.1, shaped by
/// the options, plus two helpers for the engine's client tests: "/echo" (any method; answers
/// the method and the body) and "/hold?key=K&seconds=S", which answers {"released":true} as
/// soon as "/release?key=K" was asked (before or after), {"released":false} after S seconds
/// (10 by default).
class TimeServer {
public:
    static constexpr const char* kTimePath = "/webservice/v2.1/user/getServerTime.php";

    explicit TimeServer(TimeServerOptions options);
    ~TimeServer();
    TimeServer(const TimeServer&) = delete;
    TimeServer& operator=(const TimeServer&) = delete;

    /// Loads the certificate and key and binds the port; false with `error` set when it cannot.
    bool bind(std::string& error);
    /// The bound port; -1 before bind.
    [[nodiscard]] int port() const { return port_; }
    /// Serves until stop; false when serving failed.
    bool serve();
    /// Ends serve and wakes every waiting reply; safe from any thread.
    void stop();

private:
    void addRoutes();
    /// The time reply's body, as the options want it.
    [[nodiscard]] std::string timeBody() const;
    /// Waits up to `seconds`, or until `done` holds or the server stops; true when `done` held.
    template <typename Done>
    bool waitFor(double seconds, Done done);

    TimeServerOptions options_;
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = -1;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::set<std::string> released_;
};
