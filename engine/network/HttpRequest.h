#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class HttpResponse;

/// One HTTP request for the HttpClient: what to send and whom to tell. A plain value; the client
/// keeps its own copy, so a request may be reused or dropped once handed over.
class HttpRequest {
public:
    enum class Method { Get, Post, Put, Delete };
    /// Runs on the main thread with the reply; the client always passes a response.
    using Callback = std::function<void(const HttpResponse* response)>;

    void setUrl(std::string url) { url_ = std::move(url); }
    [[nodiscard]] const std::string& getUrl() const { return url_; }
    /// Get by default.
    void setMethod(Method method) { method_ = method; }
    [[nodiscard]] Method getMethod() const { return method_; }
    /// Whole header lines, "Name: value".
    void setHeaders(std::vector<std::string> headers) { headers_ = std::move(headers); }
    [[nodiscard]] const std::vector<std::string>& getHeaders() const { return headers_; }
    /// The body of a Post or Put; not sent with Get or Delete.
    void setRequestData(std::string data) { data_ = std::move(data); }
    [[nodiscard]] const std::string& getRequestData() const { return data_; }
    /// Free text for the caller to tell its requests apart.
    void setTag(std::string tag) { tag_ = std::move(tag); }
    [[nodiscard]] const std::string& getTag() const { return tag_; }
    void setResponseCallback(Callback callback) { callback_ = std::move(callback); }
    [[nodiscard]] const Callback& getResponseCallback() const { return callback_; }

    /// "GET", "POST", "PUT" or "DELETE".
    [[nodiscard]] static const char* methodName(Method method);

private:
    std::string url_;
    Method method_ = Method::Get;
    std::vector<std::string> headers_;
    std::string data_;
    std::string tag_;
    Callback callback_;
};

}  // namespace engine
