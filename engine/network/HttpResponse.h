#pragma once

#include <string>
#include <vector>

#include "engine/network/HttpRequest.h"

namespace engine {

/// What came back for one HttpRequest: the HTTP status and body when the exchange completed,
/// or the transport's error text when it did not (no connection, timeout, refused certificate).
class HttpResponse {
public:
    explicit HttpResponse(HttpRequest request) : request_(std::move(request)) {}

    /// The request as it was sent (its callback included).
    [[nodiscard]] const HttpRequest& getHttpRequest() const { return request_; }
    /// True when a whole HTTP reply arrived, whatever its status.
    [[nodiscard]] bool isSucceed() const { return succeed_; }
    /// The HTTP status, e.g. 200; 0 when no reply arrived.
    [[nodiscard]] long getResponseCode() const { return responseCode_; }
    /// The reply body, byte for byte.
    [[nodiscard]] const std::vector<char>& getResponseData() const { return data_; }
    /// Empty when the exchange completed; otherwise why it did not.
    [[nodiscard]] const std::string& getErrorBuffer() const { return error_; }

    void setSucceed(bool succeed) { succeed_ = succeed; }
    void setResponseCode(long code) { responseCode_ = code; }
    void setResponseData(std::vector<char> data) { data_ = std::move(data); }
    void setErrorBuffer(std::string error) { error_ = std::move(error); }

private:
    HttpRequest request_;
    bool succeed_ = false;
    long responseCode_ = 0;
    std::vector<char> data_;
    std::string error_;
};

}  // namespace engine
