#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/HttpRequest.h"

namespace engine {

/// The engine's HTTP(S) client. One worker thread runs every exchange with libcurl (in a browser,
/// fetch does); each reply (or failure) is handed to the main thread, where the request's
/// callback runs exactly once.
/// Peers are always verified: the certificate chain against the CA file (or the system's store
/// when none is set) and the host name against the certificate. Only http and https URLs are
/// followed, redirects are not. Settings apply to the requests sent after they change.
/// Call from the main thread; reached through Director::getHttpClient.
class HttpClient {
public:
    /// Runs a function on the main thread, later; must be safe from any thread.
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    explicit HttpClient(MainThreadPoster post);
    /// Abandons what is still running or queued: those callbacks never run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// Queues the request: queued requests go out one after another, in order.
    void send(HttpRequest request);
    /// Starts the request at once, beside whatever is queued or running.
    void sendImmediate(HttpRequest request);

    /// Longest time for one whole exchange, connecting included; seconds, usually a few.
    void setTimeout(double seconds);
    [[nodiscard]] double getTimeout() const;
    /// PEM file of the certificate authorities to trust; empty: the system's store.
    void setCaFile(std::string path);
    [[nodiscard]] std::string getCaFile() const;
    /// A reply body longer than this is a failure; bytes.
    void setMaxResponseSize(std::size_t bytes);

    /// Requests sent whose callback has not run yet.
    [[nodiscard]] std::size_t getPendingCount() const { return *pending_; }

    static constexpr double kDefaultTimeout = 5.0;
    static constexpr std::size_t kDefaultMaxResponseSize = 4u << 20;

private:
    struct Settings {
        double timeout = kDefaultTimeout;
        std::string caFile;
        std::size_t maxResponseSize = kDefaultMaxResponseSize;
    };
    struct Job {
        HttpRequest request;
        Settings settings;
    };
    class Transfer;

    void enqueue(HttpRequest request, bool immediate);
    void start(Job job, bool queued);
#if defined(__EMSCRIPTEN__)
    // The browser's fetch runs the exchanges and calls back on the main thread: no worker.
    void startQueued();
    void finish(Transfer* transfer, bool completed);
#else
    void run();
    /// `easy` is the finished transfer's curl handle.
    void finish(void* easy, int curlCode);
    void deliver(std::unique_ptr<Transfer> transfer, int curlCode);
#endif

    MainThreadPoster post_;
    std::shared_ptr<std::atomic<std::size_t>> pending_ = std::make_shared<std::atomic<std::size_t>>(0);

    mutable std::mutex mutex_;
    Settings settings_;
    std::deque<Job> queued_;
    std::vector<Job> immediate_;
    bool stopping_ = false;

    // Worker-only state.
    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> running_;
    bool queuedRunning_ = false;

#if !defined(__EMSCRIPTEN__)
    std::thread worker_;
#endif
};

}  // namespace engine
