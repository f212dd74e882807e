#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "TimeServer.h"
#include "TimeServerOptions.h"

int main(int argc, char** argv) {
    TimeServerOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "whirligo-timeserver: %s\n%s", error.c_str(), TimeServerOptions::usage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", TimeServerOptions::usage().c_str());
        return 0;
    }
    if (options.cert.empty()) options.cert = WHIRLIGO_TIMESERVER_CERT_DIR "/server.pem";
    if (options.key.empty()) options.key = WHIRLIGO_TIMESERVER_CERT_DIR "/server.key";

    // A client that gives up mid-reply must not kill the server through a write to its socket.
    signal(SIGPIPE, SIG_IGN);
    // Blocked before any thread starts, so that only the waiting thread below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    TimeServer server(std::move(options));
    if (!server.bind(error)) {
        std::fprintf(stderr, "whirligo-timeserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    std::fprintf(stderr, "whirligo-timeserver: https://127.0.0.1:%d%s\n", server.port(), TimeServer::kTimePath);

    // Whoever comes first, a stop signal or the end of serving, ends the other.
    std::atomic<bool> ending{false};
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        if (!ending.exchange(true)) server.stop();
    });
    const bool served = server.serve();
    if (!ending.exchange(true)) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return served ? 0 : 1;
}
