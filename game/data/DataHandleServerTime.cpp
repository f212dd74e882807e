#include "data/DataHandle.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>

#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "ui/QuickC.h"

#ifndef WHIRLIGO_DEFAULT_TIME_URL
#error "the build defines WHIRLIGO_DEFAULT_TIME_URL, the server-time service's base URL"
#endif

namespace {

constexpr const char* kServerTimePath = "/webservice/v2.1/user/getServerTime.php";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string serverTimeBase() {
    std::string base = environment("WHIRLIGO_TIME_URL");
    if (base.empty()) base = WHIRLIGO_DEFAULT_TIME_URL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The stamp decides offline pay, so it is only taken from a peer whose certificate checks out.
bool isHttps(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    return std::equal(scheme.begin(), scheme.end(), url.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The body of a complete 200 reply; empty (with the reason logged) otherwise.
std::string responseBody(const engine::HttpResponse* response) {
    std::string body;
    if (!response) {
        engine::warn("response = null");
        return body;
    }
    if (!response->getErrorBuffer().empty()) engine::warn("%s", response->getErrorBuffer().c_str());
    if (response->getResponseCode() == 200) {
        const auto& data = response->getResponseData();
        body.assign(data.begin(), data.end());
        if (body.empty()) engine::warn("data size = %lu", static_cast<unsigned long>(data.size()));
    } else {
        engine::warn("code = %ld", response->getResponseCode());
    }
    return body;
}

const engine::Value* member(const engine::Value& object, const char* key, engine::Value::Type type) {
    if (object.getType() != engine::Value::Type::Map) return nullptr;
    const auto& map = object.asValueMap();
    const auto it = map.find(key);
    return it != map.end() && it->second.getType() == type ? &it->second : nullptr;
}

// "Y-M-D H:M:S" in decimal digits (leading zeros optional), every field within its calendar
// range: anything else from the network would be stored and measured against later.
bool isStamp(const std::string& text) {
    int fields[6] = {};
    const char separators[6] = {'-', '-', ' ', ':', ':', '\0'};
    std::size_t pos = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t start = pos;
        std::int64_t number = 0;
        while (pos < text.size() && pos - start < 4 && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            number = number * 10 + (text[pos++] - '0');
        }
        if (pos == start) return false;
        fields[i] = static_cast<int>(number);
        if (separators[i] == '\0') {
            if (pos != text.size()) return false;
        } else if (pos >= text.size() || text[pos++] != separators[i]) {
            return false;
        }
    }
    const int year = fields[0], month = fields[1], day = fields[2];
    if (year < 1970 || month < 1 || month > 12 || fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day >= 1 && day <= days;
}

std::optional<std::string> serverDateTime(const engine::Value& reply) {
    using Type = engine::Value::Type;
    const engine::Value* code = member(reply, "RetCode", Type::String);
    if (!code || code->asString() != "0000") return std::nullopt;
    const engine::Value* data = member(reply, "Data", Type::Map);
    const engine::Value* dateTime = data ? member(*data, "DateTime", Type::String) : nullptr;
    if (!dateTime) return std::nullopt;
    if (!isStamp(dateTime->asString())) {
        engine::warn("server time '%s' is not a date and time; not used", dateTime->asString().c_str());
        return std::nullopt;
    }
    return dateTime->asString();
}

// The text from `pos` up to `separator` (or the end), moving `pos` past the separator.
std::string nextField(const std::string& text, std::size_t& pos, char separator) {
    if (pos >= text.size()) return "";
    const std::size_t end = text.find(separator, pos);
    std::string field = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    return field;
}

// Bounded so that text outside the stamp form cannot overflow the calendar fields.
int stampNumber(const std::string& field) {
    constexpr std::int64_t kLimit = 1000000;
    return static_cast<int>(std::clamp<std::int64_t>(QuickC::str2int(field), -kLimit, kLimit));
}

// Seconds since the epoch of a calendar time read as if it were UTC (days from the civil date).
std::int64_t civilSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                          std::int64_t minute, std::int64_t second) {
    // Months past 12 or below 1 carry into the year, as mktime would.
    year += (month - 1 >= 0 ? (month - 1) / 12 : (month - 12) / 12);
    month = ((month - 1) % 12 + 12) % 12 + 1;
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The zone's offset from UTC in force at an instant, in seconds east.
std::int64_t utcOffsetAt(std::int64_t instant) {
    const auto t = static_cast<std::time_t>(instant);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

// The local reading of a stamp as an instant, decided by the stamp alone (mktime with
// tm_isdst = -1 settles a repeated hour by the offset of its previous call). A reading that
// occurs twice, in the hour the clocks go back, is its first occurrence; a reading in the hour
// skipped when they go forward counts with the offset in force before the change.
std::int64_t localSeconds(const std::string& stamp) {
    std::size_t pos = 0;
    const int year = stampNumber(nextField(stamp, pos, '-'));
    const int month = stampNumber(nextField(stamp, pos, '-'));
    const int day = stampNumber(nextField(stamp, pos, ' '));
    const int hour = stampNumber(nextField(stamp, pos, ':'));
    const int minute = stampNumber(nextField(stamp, pos, ':'));
    const int second = stampNumber(stamp.substr(std::min(pos, stamp.size())));
    const std::int64_t asUtc = civilSeconds(year, month, day, hour, minute, second);
    // Zones change their offset at most once within a day, so the offsets a day either side
    // are the only candidates.
    const std::int64_t before = utcOffsetAt(asUtc - 86400);
    const std::int64_t after = utcOffsetAt(asUtc + 86400);
    std::optional<std::int64_t> first;
    for (const std::int64_t offset : {before, after}) {
        const std::int64_t instant = asUtc - offset;
        if (utcOffsetAt(instant) == offset && (!first || instant < *first)) first = instant;
    }
    return first.value_or(asUtc - before);
}

}  // namespace

void DataHandle::request(const std::string& url, const std::map<std::string, std::string>& /*params*/,
                         RequestCallback callback, engine::HttpRequest::Method method, bool immediate) {
    if (!Public_universal::getInstance()->connectedToNetwork()) {
        engine::log("未连接网络");
        if (callback) callback(engine::Value());
        return;
    }
    engine::HttpRequest request;
    request.setUrl(url);
    request.setMethod(method);
    request.setResponseCallback([callback = std::move(callback)](const engine::HttpResponse* response) {
        const engine::Value reply = DataHandle::getInstance()->valueFromJsonString(responseBody(response));
        if (callback) callback(reply);
    });
    auto& client = engine::Director::getInstance()->getHttpClient();
    if (immediate) {
        client.sendImmediate(std::move(request));
    } else {
        client.send(std::move(request));
    }
}

void DataHandle::requestServerTime(std::function<void(const std::string& dateTime)> callback) {
    if (!callback) return;
    const std::string base = serverTimeBase();
    if (!isHttps(base)) {
        engine::warn("server-time URL is not HTTPS: %s", base.c_str());
        engine::log("请求服务器时间失败");
        callback("");
        return;
    }
    const std::string ca = environment("WHIRLIGO_TIME_CA");
    if (!ca.empty()) engine::Director::getInstance()->getHttpClient().setCaFile(ca);
    auto onReply = [callback = std::move(callback)](const engine::Value& reply) {
        const std::optional<std::string> dateTime = serverDateTime(reply);
        if (!dateTime) {
            engine::log("请求服务器时间失败");
            callback("");
            return;
        }
        engine::log("当前服务器时间:%s", dateTime->c_str());
        callback(*dateTime);
    };
    request(base + kServerTimePath, {}, std::move(onReply), engine::HttpRequest::Method::Get, false);
}

std::string DataHandle::getCurrentSystemTime() {
    const auto now = static_cast<std::time_t>(engine::Director::getInstance()->clock().seconds());
    std::tm tm{};
    localtime_r(&now, &tm);
    return QuickC::int2str(tm.tm_year + 1900) + "-" + QuickC::int2str(tm.tm_mon + 1) + "-" +
           QuickC::int2str(tm.tm_mday) + " " + QuickC::int2str(tm.tm_hour) + ":" + QuickC::int2str(tm.tm_min) +
           ":" + QuickC::int2str(tm.tm_sec);
}

// Time away is measured from the latest stamp ever stored: a stamp taken while the clock was set
// back, or from a server that answered with a date long past, would pay that time again.
void DataHandle::setServerTime(const std::string& dateTime) {
    const std::string stored = getServerTime();
    if (isStamp(stored) && (!isStamp(dateTime) || localSeconds(dateTime) < localSeconds(stored))) {
        engine::log("server time: '%s' would move the stored stamp %s back; it is kept", dateTime.c_str(),
                    stored.c_str());
        return;
    }
    setKey("_ServerTime", dateTime);
}

double DataHandle::getDifTime(const std::string& time1, const std::string& time2) {
    if (time1.empty() || time2.empty()) return 0;
    engine::log("time1:%s", time1.c_str());
    engine::log("time2:%s", time2.c_str());
    const std::int64_t seconds1 = localSeconds(time1);
    const std::int64_t seconds2 = localSeconds(time2);
    engine::log("oo-time1:%s", time1.c_str());
    engine::log("oo-time2:%s", time2.c_str());
    return static_cast<double>(seconds1 - seconds2);
}
