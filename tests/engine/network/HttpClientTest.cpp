/*
 * Drives the director's HTTP client against a local time server process and checks what the
 * response callbacks report. The usual path is a request whose callback appends a Reply to a
 * vector, a send, and then frames run on the stage until the reply turns up, because replies are
 * handed over inside frames. The vector is shared between the test and the callback, so it has to
 * outlive the request. The fixture names the certificate authority before the test body sends,
 * since the client checks the server's certificate.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "support/Stage.h"
#include "support/TimeServerProcess.h"

namespace {

using engine::HttpRequest;
using engine::HttpResponse;
using testing_support::TimeServerProcess;

const std::string kCertDir = WHIRLIGO_TIMESERVER_CERT_DIR;
constexpr const char* kTimePath = "/webservice/v2.1/user/getServerTime.php";

// What one callback saw, copied out of the response.
struct Reply {
    bool succeed = false;
    // Starts at -1 so that a Reply nobody filled in differs from a failed request, which reports
    // 0.
    long code = -1;
    std::string body;
    std::string error;
    // Thread that ran the callback, compared with the test's own thread to prove where delivery
    // happens.
    std::thread::id thread;
};

// Looked up at each call instead of kept, because one test destroys the director and a stored
// reference would then dangle.
engine::HttpClient& client() { return engine::Director::getInstance()->getHttpClient(); }

// Runs frames until `done` holds; the wall-clock bound only keeps a broken build from hanging.
HttpRequest makeRequest(const std::string& url, std::vector<Reply>& replies,
                        HttpRequest::Method method = HttpRequest::Method::Get) {
    HttpRequest request;
    request.setUrl(url);
    request.setMethod(method);
    // The lambda holds a reference to the caller's vector, so the vector must live until the reply
    // came or the client dropped the request. The body is built from an iterator pair, which keeps
    // zero bytes. A null response ends the lambda early and records no reply, so the waiting loop
    // then runs to its bound.
    request.setResponseCallback([&replies](const HttpResponse* response) {
        ASSERT_NE(response, nullptr);
        const auto& data = response->getResponseData();
        replies.push_back({response->isSucceed(), response->getResponseCode(), std::string(data.begin(), data.end()),
                           response->getErrorBuffer(), std::this_thread::get_id()});
    });
    return request;
}

// Text that is not JSON leaves the document null, so callers check IsObject before they look up a
// member.
rapidjson::Document parse(const std::string& body) {
    rapidjson::Document doc;
    doc.Parse(body.c_str());
    return doc;
}

// A loopback port that is bound but not listening, so connecting to it is refused.
class RefusingPort {
public:
    RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        // The port in addr is still 0, which lets the kernel choose a free one. getsockname then
        // reads the choice back, in network byte order.
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), size);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
    }
    // The descriptor stays open for the object's whole life, which keeps the port taken so that
    // nothing else can start listening there.
    ~RefusingPort() { close(fd_); }
    // A copy would close the same descriptor twice.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    [[nodiscard]] int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the stage is already up when the client is
    // fetched.
    HttpClientTest() { client().setCaFile(kCertDir + "/ca.pem"); }

    // Sends, pumps until the one reply arrives, then a few frames more to show no second one.
    Reply exchange(HttpRequest::Method method, const std::string& url, const std::string& body = "") {
        std::vector<Reply> replies;
        HttpRequest request = makeRequest(url, replies, method);
        request.setRequestData(body);
        client().send(std::move(request));
        // Expectations are used here because a fatal gtest assertion needs a function returning
        // void, and this one returns the reply.
        EXPECT_TRUE(stage.framesUntil([&] { return !replies.empty(); }));
        stage.frames(3);
        EXPECT_EQ(replies.size(), 1u);
        EXPECT_EQ(client().getPendingCount(), 0u);
        // With no reply, front() would be undefined. The default Reply carries code -1 and fails
        // the caller's check on the code.
        return replies.empty() ? Reply{} : replies.front();
    }

    testing_support::Stage stage;
    // The clock is pinned, so the body of the time reply can be compared character for character.
    TimeServerProcess server{WHIRLIGO_TIMESERVER, {"--fixed", "2021-03-05 09:05:03"}};
};

TEST_F(HttpClientTest, GetArrivesOnceOnTheMainThreadAfterAFrame) {
    ASSERT_GT(server.port(), 0);
    std::vector<Reply> replies;
    client().send(makeRequest(server.baseUrl() + kTimePath, replies));
    // A request counts as pending from the moment it is sent, before a frame has run.
    EXPECT_EQ(client().getPendingCount(), 1u);
    // Nothing is delivered outside a frame, whatever the worker has done meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(replies.empty());
    ASSERT_TRUE(stage.framesUntil([&] { return !replies.empty(); }));
    stage.frames(3);
    ASSERT_EQ(replies.size(), 1u);
    const Reply& reply = replies.front();
    EXPECT_EQ(reply.thread, std::this_thread::get_id());
    EXPECT_TRUE(reply.succeed);
    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.body, R"({"RetCode":"0000","Data":{"DateTime":"2021-03-05 09:05:03"}})");
    EXPECT_EQ(client().getPendingCount(), 0u);
}

TEST_F(HttpClientTest, EachMethodSendsItsBody) {
    ASSERT_GT(server.port(), 0);
    struct Case {
        HttpRequest::Method method;
        std::string body;
        std::string expectedBody;
    };
    // The Get row sets a body that must not reach the server: "ignored" goes in and the echo has
    // to report "". The Post row with no body checks that an empty one still makes a complete
    // request.
    const Case cases[] = {
        {HttpRequest::Method::Get, "ignored", ""},
        {HttpRequest::Method::Post, "a=1&b=two", "a=1&b=two"},
        {HttpRequest::Method::Post, "", ""},
        {HttpRequest::Method::Put, "{\"x\":[1,2]}", "{\"x\":[1,2]}"},
        {HttpRequest::Method::Delete, "", ""},
    };
    for (const auto& c : cases) {
        const char* name = HttpRequest::methodName(c.method);
        SCOPED_TRACE(name);
        const Reply reply = exchange(c.method, server.baseUrl() + "/echo", c.body);
        ASSERT_EQ(reply.code, 200) << reply.error;
        const auto doc = parse(reply.body);
        // rapidjson requires an object for the member lookups below, so anything else has to stop
        // the test here.
        ASSERT_TRUE(doc.IsObject()) << reply.body;
        EXPECT_STREQ(doc["method"].GetString(), name);
        EXPECT_EQ(doc["body"].GetString(), c.expectedBody);
    }
}

TEST_F(HttpClientTest, QueuedRequestsGoOutOneAfterAnother) {
    ASSERT_GT(server.port(), 0);
    // The release is queued behind the hold, so it cannot reach the server before the hold ends.
    std::vector<Reply> replies;
    client().send(makeRequest(server.baseUrl() + "/hold?key=q&seconds=1", replies));
    client().send(makeRequest(server.baseUrl() + "/release?key=q", replies));
    ASSERT_TRUE(stage.framesUntil([&] { return replies.size() == 2; }));
    // The hold ran out its one second without being released. Had the second request overtaken it,
    // this body would say true.
    EXPECT_EQ(replies[0].body, R"({"released":false})");
    EXPECT_EQ(replies[1].body, R"({"released":true})");
}

TEST_F(HttpClientTest, AnImmediateRequestDoesNotWaitForTheQueue) {
    ASSERT_GT(server.port(), 0);
    // Two vectors, because the two requests travel separately and their replies may arrive in
    // either order.
    std::vector<Reply> held;
    std::vector<Reply> released;
    // Were the release queued too, the hold would run out its 30 s first.
    client().send(makeRequest(server.baseUrl() + "/hold?key=i&seconds=30", held));
    client().sendImmediate(makeRequest(server.baseUrl() + "/release?key=i", released));
    ASSERT_TRUE(stage.framesUntil([&] { return held.size() == 1 && released.size() == 1; }));
    EXPECT_EQ(held.front().body, R"({"released":true})");
}

TEST_F(HttpClientTest, FailuresEndInOneReplyWithTheReason) {
    ASSERT_GT(server.port(), 0);
    RefusingPort refusing;
    struct Case {
        const char* name;
        std::string url;
        std::string errorPart;
    };
    // The fragments "onnect" and "rotocol" leave off the first letter, so they match whether the
    // message has it as a capital or not.
    const Case cases[] = {
        {"refused", "https://127.0.0.1:" + std::to_string(refusing.port()) + kTimePath, "onnect"},
        {"timeout", server.baseUrl() + "/hold?seconds=5", "timed out"},
        {"not http", "file:///etc/hostname", "rotocol"},
        {"no host", "https://", "URL"},
    };
    // One second is less than the five of the hold, so that row ends by timeout and the test stays
    // quick.
    client().setTimeout(1.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = exchange(HttpRequest::Method::Get, c.url);
        EXPECT_FALSE(reply.succeed);
        // No HTTP status was received in these cases, which shows as 0.
        EXPECT_EQ(reply.code, 0);
        EXPECT_EQ(reply.body, "");
        EXPECT_NE(reply.error.find(c.errorPart), std::string::npos) << reply.error;
        EXPECT_EQ(reply.thread, std::this_thread::get_id());
    }
}

TEST_F(HttpClientTest, AReplyAboveTheSizeLimitIsAFailure) {
    ASSERT_GT(server.port(), 0);
    // The time reply is 60 characters long, so a limit of 10 is passed and the part already
    // received must not be handed over.
    client().setMaxResponseSize(10);
    const Reply reply = exchange(HttpRequest::Method::Get, server.baseUrl() + kTimePath);
    EXPECT_FALSE(reply.succeed);
    EXPECT_EQ(reply.body, "");
    EXPECT_NE(reply.error, "");
}

TEST_F(HttpClientTest, OnlyAVerifiedPeerIsAccepted) {
    struct Case {
        const char* name;
        std::string cert;
        std::string caFile;
        bool accepted;
    };
    // The second and last rows use the same certificate and differ only in the authority file. Its
    // refusal in one and acceptance in the other show that the configured authority decides, and
    // that the certificate itself works.
    const Case cases[] = {
        {"trusted authority, right name", "server", kCertDir + "/ca.pem", true},
        {"another authority", "stranger", kCertDir + "/ca.pem", false},
        {"trusted authority, another name", "misnamed", kCertDir + "/ca.pem", false},
        {"system store only", "server", "", false},
        {"the stranger's own authority", "stranger", kCertDir + "/stranger-ca.pem", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The certificate is given at start-up, so each row needs its own server, which ends with
        // the loop pass.
        TimeServerProcess peer(WHIRLIGO_TIMESERVER,
                               {"--cert", kCertDir + "/" + c.cert + ".pem", "--key", kCertDir + "/" + c.cert + ".key"});
        ASSERT_GT(peer.port(), 0);
        client().setCaFile(c.caFile);
        const Reply reply = exchange(HttpRequest::Method::Get, peer.baseUrl() + kTimePath);
        EXPECT_EQ(reply.succeed, c.accepted) << reply.error;
        // A refused peer fails before any HTTP is exchanged, so there is no status to report.
        EXPECT_EQ(reply.code, c.accepted ? 200 : 0);
        if (!c.accepted) {
            EXPECT_EQ(reply.body, "");
            EXPECT_NE(reply.error.find("certificate"), std::string::npos) << reply.error;
        }
    }
}

TEST_F(HttpClientTest, SettingsApplyToRequestsSentAfterwards) {
    ASSERT_GT(server.port(), 0);
    std::vector<Reply> replies;
    client().send(makeRequest(server.baseUrl() + kTimePath, replies));
    // Changed while the first request may still be under way. That one must keep the authority in
    // force when it was sent, and the second must fail under the new one.
    client().setCaFile(kCertDir + "/stranger-ca.pem");
    client().send(makeRequest(server.baseUrl() + kTimePath, replies));
    ASSERT_TRUE(stage.framesUntil([&] { return replies.size() == 2; }));
    EXPECT_TRUE(replies[0].succeed) << replies[0].error;
    EXPECT_FALSE(replies[1].succeed);
}

TEST_F(HttpClientTest, TheDirectorGoingAwayDropsOutstandingReplies) {
    ASSERT_GT(server.port(), 0);
    // The callback shares ownership of the counter, so it stays valid however long the client
    // keeps its copies.
    auto calls = std::make_shared<int>(0);
    HttpRequest request;
    request.setUrl(server.baseUrl() + "/hold?seconds=30");
    request.setResponseCallback([calls](const HttpResponse*) { ++*calls; });
    client().send(request);
    // The same request goes down both paths, so the teardown is tried with a queued and an
    // immediate request at once.
    client().sendImmediate(request);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Both holds would last 30 s, so the director goes away while they are outstanding, and doing
    // so must not run the callbacks.
    engine::Director::destroyInstance();
    EXPECT_EQ(*calls, 0);
    // A fresh director has a fresh client that still works.
    client().setCaFile(kCertDir + "/ca.pem");
    const Reply reply = exchange(HttpRequest::Method::Get, server.baseUrl() + kTimePath);
    EXPECT_TRUE(reply.succeed) << reply.error;
}

}  // namespace
