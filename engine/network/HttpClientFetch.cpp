/*
 * Sends HTTP requests through the browser's fetch and posts each outcome back as a response.
 * enqueue copies the settings into a Job, start wraps it in a Transfer owned by running_, and open
 * hands it to the browser; the fetch's callback, or a refused open, leads to finish, which builds
 * the response and lets the next queued request go. Queued requests run one at a time under
 * queuedRunning_, while immediate ones bypass the queue.
 */
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Logger.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"

// The browser build: every exchange is one emscripten_fetch, whose callbacks come on the main
// thread. The browser checks certificates against its own store (the CA file is not used) and
// follows redirects itself; a reply is still accepted only up to the size limit.

namespace engine {

namespace {

// Zero, negative, infinite and NaN timeouts fall back to the default, 5000 ms; 2.5 gives 2500. The
// one-day cap keeps the product within 86,400,000, which fits a 32-bit long.
unsigned long toMilliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) seconds = HttpClient::kDefaultTimeout;
    return static_cast<unsigned long>(std::lround(std::min(seconds, 86400.0) * 1000.0));
}

}  // namespace

// One fetch together with the data it points to. The fetch holds raw pointers to this object, its
// header text and its body, so the object must keep its address until close.
class HttpClient::Transfer {
public:
    Transfer(HttpClient* client, Job job, bool queued) : client_(client), job_(std::move(job)), queued_(queued) {}
    ~Transfer() { close(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    [[nodiscard]] bool queued() const { return queued_; }
    [[nodiscard]] const HttpRequest& request() const { return job_.request; }
    [[nodiscard]] std::size_t maxSize() const { return job_.settings.maxResponseSize; }
    [[nodiscard]] emscripten_fetch_t* fetch() const { return fetch_; }

    bool open() {
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, HttpRequest::methodName(job_.request.getMethod()), sizeof(attr.requestMethod) - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = toMilliseconds(job_.settings.timeout);
        attr.userData = this;
        // Both outcomes share one handler: an HTTP error such as 404 arrives through onerror, yet
        // counts as a complete reply here.
        attr.onsuccess = &Transfer::done;
        attr.onerror = &Transfer::done;
        // "Accept: text/html" becomes the pair "Accept" and "text/html"; nothing after the colon
        // gives an empty value, and a line without a colon is left out.
        for (const auto& line : job_.request.getHeaders()) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            const auto value = line.find_first_not_of(' ', colon + 1);
            headerText_.push_back(line.substr(0, colon));
            headerText_.push_back(value == std::string::npos ? std::string() : line.substr(value));
        }
        // Pointers are taken only once headerText_ is complete, because growing that vector moves
        // its strings. The null ends the list of alternating names and values.
        for (const auto& text : headerText_) headers_.push_back(text.c_str());
        headers_.push_back(nullptr);
        attr.requestHeaders = headers_.data();
        const auto method = job_.request.getMethod();
        if (method == HttpRequest::Method::Post || method == HttpRequest::Method::Put) {
            attr.requestData = job_.request.getRequestData().data();
            attr.requestDataSize = job_.request.getRequestData().size();
        }
        const std::string& url = job_.request.getUrl();
        // Tests the prefix only, case included, so a relative address is refused instead of being
        // resolved against the page.
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
        fetch_ = emscripten_fetch(&attr, url.c_str());
        return fetch_ != nullptr;
    }

    /// Aborting a fetch in flight calls its error handler at once; the handler then finds no
    /// transfer.
    void close() {
        if (!fetch_) return;
        emscripten_fetch_t* fetch = fetch_;
        fetch_ = nullptr;
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
    }

private:
    static void done(emscripten_fetch_t* fetch) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        if (!transfer) return;
        // Status 0 is a fetch that got no reply: refused, timed out, blocked.
        transfer->client_->finish(transfer, fetch->status != 0 && fetch->readyState == 4);
    }

    HttpClient* client_;
    Job job_;
    bool queued_;
    std::vector<std::string> headerText_;
    std::vector<const char*> headers_;
    emscripten_fetch_t* fetch_ = nullptr;
};

HttpClient::HttpClient(MainThreadPoster post) : post_(std::move(post)) {}

// Clearing running_ closes each fetch with its userData already null, so no handler reaches the
// dying client. Jobs still in queued_ are dropped unsent.
HttpClient::~HttpClient() {
    stopping_ = true;
    running_.clear();
}

void HttpClient::send(HttpRequest request) { enqueue(std::move(request), false); }

void HttpClient::sendImmediate(HttpRequest request) { enqueue(std::move(request), true); }

void HttpClient::enqueue(HttpRequest request, bool immediate) {
    ++*pending_;
    // The copy of settings_ fixes this request's timeout and size limit, even if they change while
    // it waits.
    Job job{std::move(request), settings_};
    if (immediate) {
        start(std::move(job), false);
    } else {
        queued_.push_back(std::move(job));
        startQueued();
    }
}

void HttpClient::setTimeout(double seconds) { settings_.timeout = seconds; }

double HttpClient::getTimeout() const { return settings_.timeout; }

void HttpClient::setCaFile(std::string path) {
    if (!path.empty()) log("http: the browser checks certificates against its own store, not %s", path.c_str());
    settings_.caFile = std::move(path);
}

std::string HttpClient::getCaFile() const { return settings_.caFile; }

void HttpClient::setMaxResponseSize(std::size_t bytes) { settings_.maxResponseSize = bytes; }

void HttpClient::startQueued() {
    if (queuedRunning_ || queued_.empty()) return;
    Job next = std::move(queued_.front());
    queued_.pop_front();
    start(std::move(next), true);
}

void HttpClient::start(Job job, bool queued) {
    auto transfer = std::make_unique<Transfer>(this, std::move(job), queued);
    Transfer* raw = transfer.get();
    // The flag and the entry in running_ must be in place before open: a refused open goes
    // straight to finish, which looks the transfer up and clears the flag.
    if (queued) queuedRunning_ = true;
    running_.push_back(std::move(transfer));
    // A fetch refused at once still answers later, as every other failure does.
    if (!raw->open()) finish(raw, false);
}

void HttpClient::finish(Transfer* transfer, bool completed) {
    auto it = std::find_if(running_.begin(), running_.end(), [transfer](const auto& t) { return t.get() == transfer; });
    if (it == running_.end()) return;
    std::unique_ptr<Transfer> owned = std::move(*it);
    running_.erase(it);

    auto response = std::make_shared<HttpResponse>(owned->request());
    emscripten_fetch_t* fetch = owned->fetch();
    // A body of exactly the limit passes. One over it leaves the response unsuccessful with status
    // 0, as when no reply came.
    if (completed && fetch && static_cast<std::size_t>(fetch->numBytes) > owned->maxSize()) {
        response->setErrorBuffer("reply larger than the client accepts");
    } else if (completed && fetch) {
        response->setSucceed(true);
        response->setResponseCode(fetch->status);
        // Copied because closing the fetch, in owned.reset() below, frees its buffer.
        response->setResponseData(std::vector<char>(fetch->data, fetch->data + fetch->numBytes));
    } else {
        std::string error = fetch && fetch->statusText[0] ? fetch->statusText : "no reply (refused, timed out or blocked)";
        response->setErrorBuffer(std::move(error));
    }
    const bool wasQueued = owned->queued();
    owned.reset();
    // Captures the counter and not the client, so it can run after the client is gone. The count
    // drops after the callback, which still sees its own request as pending.
    post_([response, pending = pending_] {
        const auto& callback = response->getHttpRequest().getResponseCallback();
        if (callback) callback(response.get());
        --*pending;
    });
    if (wasQueued) {
        queuedRunning_ = false;
        if (!stopping_) startQueued();
    }
}

}  // namespace engine
