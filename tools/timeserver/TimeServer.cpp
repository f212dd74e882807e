/*
 * Runs an HTTPS server whose handlers may sleep on one shared condition variable, so that a slow
 * reply can be cut short. bind must come first: it creates the server, registers the routes and
 * takes the port, and serve then blocks until stop is called from another thread. The mutex guards
 * the stop flag and the set of released keys, the state that handlers and stop share. The stop
 * flag is not cleared again, so an object serves for one run.
 */
#include "TimeServer.h"

#include <httplib.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// localtime_r fills a local struct, so requests answered on several threads do not share a static
// one.
std::string localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

void writeString(JsonWriter& json, const char* key, const std::string& value) {
    json.Key(key);
    json.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

void answerJson(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
}

}  // namespace

TimeServer::TimeServer(TimeServerOptions options) : options_(std::move(options)) {}

TimeServer::~TimeServer() = default;

bool TimeServer::bind(std::string& error) {
    server_ = std::make_unique<httplib::SSLServer>(options_.cert.c_str(), options_.key.c_str());
    if (!server_->is_valid()) {
        error = "cannot load the certificate " + options_.cert + " with the key " + options_.key;
        return false;
    }
    // One request per connection: a client's idle connection would otherwise hold up stop()
    // for the whole keep-alive timeout.
    server_->set_keep_alive_max_count(1);
    // The web build's page comes from another loopback port: every answer lets any page read
    // it, and preflights are answered for the methods the routes take.
    server_->set_default_headers({{"Access-Control-Allow-Origin", "*"}});
    // The pattern matches any path, so a preflight for an unknown path is answered too; 204 means
    // there is no body.
    server_->Options(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        res.status = 204;
    });
    addRoutes();
    // The two calls report differently: bind_to_any_port returns the chosen port or a negative
    // number, bind_to_port only success. Both end up in port_, so option 0 gives the system's
    // choice, and 8443 gives 8443 or -1.
    port_ = options_.port == 0 ? server_->bind_to_any_port("127.0.0.1")
                               : (server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
    if (port_ < 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(options_.port);
        return false;
    }
    return true;
}

// Returns false at once when bind has not created a server.
bool TimeServer::serve() { return server_ && server_->listen_after_bind(); }

void TimeServer::stop() {
    {
        // The flag changes under the lock, so a waiter cannot check it, miss the notification and
        // then sleep on. Waiters are woken as well as the server stopped, since serve cannot
        // finish while a handler is still waiting.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (server_) server_->stop();
}

// `done` is called with mutex_ held: it may read released_ directly but must not lock the mutex
// itself. It is asked once more at the end, so a wait ended by stop or by the timeout returns
// false unless the condition holds by then.
template <typename Done>
bool TimeServer::waitFor(double seconds, Done done) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping_ || done(); });
    return done();
}

void TimeServer::addRoutes() {
    server_->Get(kTimePath, [this](const httplib::Request&, httplib::Response& res) {
        // A condition that is never true makes this a plain sleep that stop can still interrupt.
        if (options_.delay > 0) waitFor(options_.delay, [] { return false; });
        answerJson(res, options_.status, timeBody());
    });

    const auto echo = [](const httplib::Request& req, httplib::Response& res) {
        rapidjson::StringBuffer out;
        JsonWriter json(out);
        json.StartObject();
        writeString(json, "method", req.method);
        writeString(json, "body", req.body);
        json.EndObject();
        answerJson(res, 200, out.GetString());
    };
    server_->Get("/echo", echo);
    server_->Post("/echo", echo);
    server_->Put("/echo", echo);
    server_->Delete("/echo", echo);

    server_->Get("/hold", [this](const httplib::Request& req, httplib::Response& res) {
        const double asked = req.has_param("seconds") ? std::atof(req.get_param_value("seconds").c_str()) : 10.0;
        // 90 becomes 60, -3 becomes 0, and text that is no number is read by atof as 0. Infinity
        // and NaN are sorted out first, since clamp would let NaN through.
        const double seconds = std::isfinite(asked) ? std::clamp(asked, 0.0, 60.0) : 10.0;
        const std::string key = req.get_param_value("key");
        // Keys are not removed from the set, so a release that came earlier answers at once, as
        // does each later hold on the same key.
        const bool released = waitFor(seconds, [&] { return released_.count(key) > 0; });
        answerJson(res, 200, released ? R"({"released":true})" : R"({"released":false})");
    });
    server_->Get("/release", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_.insert(req.get_param_value("key"));
        }
        // Holds on different keys sleep on the same condition variable, so all must wake and look
        // for their own key.
        wake_.notify_all();
        answerJson(res, 200, R"({"released":true})");
    });
}

std::string TimeServer::timeBody() const {
    const std::string dateTime = options_.fixed.empty() ? localTimeNow() : options_.fixed;
    // Breaks off right after the date, leaving its string and both objects unclosed. The code here
    // is fixed text, so the RetCode options have no effect on this body.
    if (options_.malformed) return R"({"RetCode":"0000","Data":{"DateTime":")" + dateTime;
    rapidjson::StringBuffer out;
    JsonWriter json(out);
    json.StartObject();
    json.Key("RetCode");
    if (options_.retcodeNumber) {
        json.Int64(*options_.retcodeNumber);
    } else {
        json.String(options_.retcode.c_str(), static_cast<rapidjson::SizeType>(options_.retcode.size()));
    }
    json.Key("Data");
    json.StartObject();
    writeString(json, "DateTime", dateTime);
    json.EndObject();
    json.EndObject();
    return out.GetString();
}
