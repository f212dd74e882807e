/*
 * Runs HTTP requests on one worker thread that drives a libcurl multi handle, and hands each
 * outcome to the poster given at construction. Callers add jobs to one of two lists under the
 * mutex and wake the worker. The worker starts all immediate jobs at once but queued ones one at a
 * time, wraps each in a Transfer, and delivers a response when curl reports the end. The lists,
 * settings and stop flag are shared under the mutex; the running transfers are the worker's own
 * until it has been joined.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

#include "engine/network/HttpResponse.h"

namespace engine {

namespace {

// libcurl's global set-up is not thread-safe on every build, so it runs once, before any
// worker exists, and is never undone: other parts of the process may use libcurl too.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Non-finite, zero and negative times take the default. The cap of one day, 86400000 ms, keeps the
// result within a 32-bit long; 2.5 gives 2500.
long toMilliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) seconds = HttpClient::kDefaultTimeout;
    return static_cast<long>(std::lround(std::min(seconds, 86400.0) * 1000.0));
}

}  // namespace

// One exchange in flight: the curl handle and everything it points at, which must outlive it.
class HttpClient::Transfer {
public:
    Transfer(Job job, bool queued) : job_(std::move(job)), queued_(queued), easy_(curl_easy_init()) {}
    ~Transfer() {
        // The handle goes first, since it still points at the header list. It must have left the
        // multi handle by then.
        if (easy_) curl_easy_cleanup(easy_);
        if (headers_) curl_slist_free_all(headers_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    [[nodiscard]] CURL* easy() const { return easy_; }
    [[nodiscard]] bool queued() const { return queued_; }
    [[nodiscard]] const HttpRequest& request() const { return job_.request; }
    [[nodiscard]] const char* errorText() const { return error_; }
    [[nodiscard]] bool overflowed() const { return overflowed_; }
    std::vector<char> takeBody() { return std::move(body_); }

    /// False when the handle could not be made or an option refused.
    bool configure() {
        if (!easy_) return false;
        error_[0] = '\0';
        // Once an option is refused, `ok` skips the remaining setopt calls.
        bool ok = setopt(CURLOPT_ERRORBUFFER, error_);
        ok = ok && setopt(CURLOPT_URL, job_.request.getUrl().c_str());
        ok = ok && setopt(CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not followed: a 3xx reply reaches the callback with its own status code.
        ok = ok && setopt(CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for timeouts, which do not suit a process with several
        // threads.
        ok = ok && setopt(CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
        // A name still being looked up when the client closes is left to its thread: waiting
        // for a slow resolver would hold up the end of the game by seconds.
        ok = ok && setopt(CURLOPT_QUICK_EXIT, 1L);
#endif
        ok = ok && setopt(CURLOPT_SSL_VERIFYPEER, 1L);
        ok = ok && setopt(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!job_.settings.caFile.empty()) ok = ok && setopt(CURLOPT_CAINFO, job_.settings.caFile.c_str());
        const long timeout = toMilliseconds(job_.settings.timeout);
        // This limit covers the whole exchange, connecting included.
        ok = ok && setopt(CURLOPT_TIMEOUT_MS, timeout);
        ok = ok && setopt(CURLOPT_CONNECTTIMEOUT_MS, timeout);
        ok = ok && setopt(CURLOPT_WRITEFUNCTION, &Transfer::write);
        // `write` is static, as curl calls a plain function; this pointer leads it back to the
        // object. The Transfer must therefore keep its address, which holding it by unique_ptr
        // ensures.
        ok = ok && setopt(CURLOPT_WRITEDATA, this);
        ok = ok && setMethod();
        for (const auto& line : job_.request.getHeaders()) headers_ = curl_slist_append(headers_, line.c_str());
        // Curl does not copy the list, so it stays a member until the handle is gone.
        if (headers_) ok = ok && setopt(CURLOPT_HTTPHEADER, headers_);
        return ok;
    }

private:
    // curl_easy_setopt is variadic and converts nothing, so callers must pass the exact type an
    // option expects: 0L rather than 0, curl_off_t for a large size.
    template <typename T>
    bool setopt(CURLoption option, T value) {
        return curl_easy_setopt(easy_, option, value) == CURLE_OK;
    }

    // Setting the post fields makes the request a POST; PUT then replaces only the method word.
    // Request data is ignored for GET and DELETE.
    bool setMethod() {
        const auto method = job_.request.getMethod();
        const std::string& data = job_.request.getRequestData();
        switch (method) {
            case HttpRequest::Method::Get: return setopt(CURLOPT_HTTPGET, 1L);
            case HttpRequest::Method::Delete: return setopt(CURLOPT_CUSTOMREQUEST, "DELETE");
            case HttpRequest::Method::Post:
            case HttpRequest::Method::Put:
                // The size goes first so that bodies holding zero bytes are copied whole.
                return setopt(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size())) &&
                       setopt(CURLOPT_COPYPOSTFIELDS, data.data()) &&
                       (method == HttpRequest::Method::Post || setopt(CURLOPT_CUSTOMREQUEST, "PUT"));
        }
        return false;
    }

    // Called once per chunk received. The limit is tested before appending: with 90 bytes held and
    // a limit of 100, a chunk of 20 is refused and the transfer aborted, while a chunk of 10 still
    // fits.
    static size_t write(char* bytes, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t n = size * count;
        if (transfer->body_.size() + n > transfer->job_.settings.maxResponseSize) {
            transfer->overflowed_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->body_.insert(transfer->body_.end(), bytes, bytes + n);
        return n;
    }

    // Holds the settings as they were when the request was sent.
    Job job_;
    bool queued_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    char error_[CURL_ERROR_SIZE];
    std::vector<char> body_;
    bool overflowed_ = false;
};

HttpClient::HttpClient(MainThreadPoster post) : post_(std::move(post)) {
    initCurlOnce();
    multi_ = curl_multi_init();
    // Started last, because run uses the multi handle at once.
    worker_ = std::thread([this] { run(); });
}

// Requests still waiting or in flight are dropped without a response. The join comes before
// `running_` is touched, since the worker uses it without a lock.
HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    // Easy handles must leave the multi handle before they are cleaned up, and the multi handle
    // goes last.
    for (auto& transfer : running_) curl_multi_remove_handle(multi_, transfer->easy());
    running_.clear();
    curl_multi_cleanup(multi_);
}

void HttpClient::send(HttpRequest request) { enqueue(std::move(request), false); }

void HttpClient::sendImmediate(HttpRequest request) { enqueue(std::move(request), true); }

void HttpClient::enqueue(HttpRequest request, bool immediate) {
    // Counted before the job is visible to the worker, so its completion cannot be subtracted
    // first.
    ++*pending_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The settings are copied here, so later changes affect only requests sent afterwards.
        Job job{std::move(request), settings_};
        if (immediate) {
            immediate_.push_back(std::move(job));
        } else {
            queued_.push_back(std::move(job));
        }
    }
    // This call is allowed from another thread. A wake-up sent while the worker is not polling
    // makes its next poll return at once, so none is lost.
    curl_multi_wakeup(multi_);
}

// Stored as given; an unusable value such as -1 is replaced by the default only when the transfer
// is configured.
void HttpClient::setTimeout(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.timeout = seconds;
}

double HttpClient::getTimeout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_.timeout;
}

void HttpClient::setCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.caFile = std::move(path);
}

std::string HttpClient::getCaFile() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_.caFile;
}

void HttpClient::setMaxResponseSize(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_.maxResponseSize = bytes;
}

// Each pass takes jobs, starts them, lets curl work, collects what has ended and then sleeps if
// nothing can start. Jobs are started outside the lock, so that senders do not wait for curl's
// set-up.
void HttpClient::run() {
    for (;;) {
        std::vector<Job> starting;
        bool startQueued = false;
        Job next;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            starting.swap(immediate_);
            // The next queued job waits until the one before it has finished, which keeps queued
            // requests in order.
            if (!queuedRunning_ && !queued_.empty()) {
                next = std::move(queued_.front());
                queued_.pop_front();
                startQueued = true;
            }
        }
        for (auto& job : starting) start(std::move(job), false);
        if (startQueued) start(std::move(next), true);

        int active = 0;
        curl_multi_perform(multi_, &active);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Removing the handle in finish invalidates `msg`, so its fields are passed by value
            // and not read afterwards.
            finish(msg->easy_handle, msg->data.result);
        }
        // A finished queued request lets the next one start without waiting for a wake-up.
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            more = !immediate_.empty() || (!queuedRunning_ && !queued_.empty()) || stopping_;
        }
        // Returns on network activity, a curl timeout, a wake-up or after one second.
        if (!more) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

void HttpClient::start(Job job, bool queued) {
    auto transfer = std::make_unique<Transfer>(std::move(job), queued);
    if (!transfer->configure() || curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
        // A request that cannot start still gets a failure response. `queuedRunning_` stays false,
        // so the next queued job is not held up.
        deliver(std::move(transfer), CURLE_FAILED_INIT);
        return;
    }
    if (queued) queuedRunning_ = true;
    running_.push_back(std::move(transfer));
}

void HttpClient::finish(void* easy, int curlCode) {
    curl_multi_remove_handle(multi_, easy);
    auto it = std::find_if(running_.begin(), running_.end(), [easy](const auto& t) { return t->easy() == easy; });
    if (it == running_.end()) return;
    // Ownership moves out before the erase, keeping the transfer and its body alive for deliver.
    std::unique_ptr<Transfer> owned = std::move(*it);
    running_.erase(it);
    if (owned->queued()) queuedRunning_ = false;
    deliver(std::move(owned), curlCode);
}

void HttpClient::deliver(std::unique_ptr<Transfer> transfer, int curlCode) {
    auto response = std::make_shared<HttpResponse>(transfer->request());
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    if (transfer->easy()) curl_easy_getinfo(transfer->easy(), CURLINFO_RESPONSE_CODE, &status);
    // CURLE_OK means the exchange completed, whatever the status: a 404 also counts as a success
    // here, and callbacks must look at the response code.
    if (code == CURLE_OK) {
        response->setSucceed(true);
        response->setResponseCode(status);
        response->setResponseData(transfer->takeBody());
    } else {
        // Asked first, since curl itself reports an oversized reply only as a write error.
        std::string error = transfer->overflowed() ? "reply larger than the client accepts" : transfer->errorText();
        if (error.empty()) error = curl_easy_strerror(code);
        response->setErrorBuffer(std::move(error));
    }
    // The counter is shared, not reached through this client: the main thread may run the
    // function after the client is gone.
    post_([response, pending = pending_] {
        // The lambda keeps the response alive during the callback. The count drops afterwards, so
        // a request still counts as pending inside its own callback.
        const auto& callback = response->getHttpRequest().getResponseCallback();
        if (callback) callback(response.get());
        --*pending;
    });
}

}  // namespace engine
