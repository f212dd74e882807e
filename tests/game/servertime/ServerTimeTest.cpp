/*
 * Checks how the game asks a time service for the current time and how it computes with the
 * stamps. The first group sends requests from DataHandle to local server processes set through
 * environment variables, pumps frames until the callback runs, and compares both the answer and
 * the log lines of the path taken. A failure of any tested kind must end in one call with empty
 * text, never in silence. The second group needs no server: it sets the time zone and the stage
 * clock, then checks stamp differences across clock changes and the text made from the clock.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/network/HttpClient.h"
#include "support/ScopedEnv.h"
#include "support/GameStage.h"
#include "support/TimeServerProcess.h"

namespace {

using testing_support::ScopedEnv;

using testing_support::TimeServerProcess;

const std::string kCertDir = WHIRLIGO_TIMESERVER_CERT_DIR;

// Central European time, rules written out so that no time-zone database is needed:
// summer time from the last Sunday of March, 2:00, to the last Sunday of October, 3:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// What the callback saw.
struct Answer {
    // The thread is kept because the reply is fetched in the background, while the callback must
    // run on the thread that pumps the frames.
    std::string stamp;
    std::thread::id thread;
};

// The log lines that are `wanted`, in the order they came, so other lines do not matter.
std::vector<std::string> only(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    std::vector<std::string> kept;
    for (const auto& line : lines) {
        for (const auto& w : wanted) {
            if (line == w) kept.push_back(line);
        }
    }
    return kept;
}

// Matches a part of a line, for error texts whose full wording comes from the network library and
// may vary.
bool loggedPart(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

// The lines that mark a step of the request. Comparing just these, in order, shows which path was
// taken without fixing the rest of the log.
const std::vector<std::string> kFlowLines = {
    "未连接网络", "response = null", "code = 0", "code = 500", "data size = 0", "string 转 json 失败", "请求服务器时间失败",
};

class ServerTimeTest : public ::testing::Test {
protected:
    // Asks for the time and pumps frames until the one answer arrives (and a few frames more).
    std::vector<Answer> ask() {
        // The callback writes into this local vector by reference, so the function has to wait for
        // the answer before it returns.
        std::vector<Answer> answers;
        DataHandle::getInstance()->requestServerTime([&answers](const std::string& stamp) {
            answers.push_back({stamp, std::this_thread::get_id()});
        });
        EXPECT_TRUE(stage.framesUntil([&] { return !answers.empty(); }));
        // A second call of the callback would arrive in these frames and show up in the size that
        // the tests check.
        stage.frames(3);
        EXPECT_EQ(engine::Director::getInstance()->getHttpClient().getPendingCount(), 0u);
        return answers;
    }

    testing_support::GameStage stage;
};

TEST_F(ServerTimeTest, EveryServerReplyEndsInOneAnswerOnTheMainThread) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string stamp;
        std::vector<std::string> flow;
        const char* errorPart;
    };
    // The flows show that a bad status does not end the handling: after code 500 or code 0 the
    // body is still parsed, fails, and the general failure line comes last. RetCode has to be a
    // string, so the number 0 counts as a failure although its value looks right.
    const Case cases[] = {
        {"success", {"--fixed", "2021-03-05 09:05:03"}, "2021-03-05 09:05:03", {}, nullptr},
        {"RetCode as the number 0", {"--retcode-number", "0"}, "", {"请求服务器时间失败"}, nullptr},
        {"another RetCode", {"--retcode", "0001"}, "", {"请求服务器时间失败"}, nullptr},
        {"HTTP 500", {"--status", "500"}, "", {"code = 500", "string 转 json 失败", "请求服务器时间失败"}, nullptr},
        {"malformed body", {"--malformed"}, "", {"string 转 json 失败", "请求服务器时间失败"}, nullptr},
        {"slower than the timeout", {"--delay", "3"}, "", {"code = 0", "string 转 json 失败", "请求服务器时间失败"}, "timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new process for each row, stopped at the end of the iteration. The environment
        // settings below are restored before it goes.
        TimeServerProcess server(WHIRLIGO_TIMESERVER, c.args);
        ASSERT_GT(server.port(), 0);
        ScopedEnv url("WHIRLIGO_TIME_URL", server.baseUrl());
        ScopedEnv ca("WHIRLIGO_TIME_CA", kCertDir + "/ca.pem");
        // Short only where the reply is meant to come too late.
        engine::Director::getInstance()->getHttpClient().setTimeout(c.errorPart ? 1.0 : engine::HttpClient::kDefaultTimeout);
        stage.clearLog();

        const auto answers = ask();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].stamp, c.stamp);
        // ask() runs on the test's own thread, so that is the one the callback has to be on.
        EXPECT_EQ(answers[0].thread, std::this_thread::get_id());
        EXPECT_EQ(only(stage.logLines(), kFlowLines), c.flow);
        if (!c.stamp.empty()) {
            EXPECT_TRUE(stage.logged("当前服务器时间:" + c.stamp));
        }
        if (c.errorPart) {
            EXPECT_TRUE(loggedPart(stage.logLines(), c.errorPart));
        }
    }
}

TEST_F(ServerTimeTest, UnreachableOrUnverifiedServersGiveEmptyText) {
    // Two servers that both answer. One shows a certificate from a different authority, the other
    // is refused merely because the client is given no authority, so the checks below concern the
    // certificate and not the reply.
    TimeServerProcess stranger(WHIRLIGO_TIMESERVER, {"--cert", kCertDir + "/stranger.pem", "--key", kCertDir + "/stranger.key"});
    TimeServerProcess trusted(WHIRLIGO_TIMESERVER, {});
    ASSERT_GT(stranger.port(), 0);
    ASSERT_GT(trusted.port(), 0);
    // Bound but not listening: connecting is refused.
    const int refusing = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&addr), size), 0);
    getsockname(refusing, reinterpret_cast<sockaddr*>(&addr), &size);
    const std::string refusedUrl = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    struct Case {
        const char* name;
        std::string url;
        std::optional<std::string> ca;
        const char* errorPart;
    };
    // The error part "onnect" leaves out the first letter so that it matches with a capital or a
    // small one.
    const Case cases[] = {
        {"refused connection", refusedUrl, kCertDir + "/ca.pem", "onnect"},
        {"certificate from another authority", stranger.baseUrl(), kCertDir + "/ca.pem", "certificate"},
        {"no authority given", trusted.baseUrl(), std::nullopt, "certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv url("WHIRLIGO_TIME_URL", c.url);
        ScopedEnv ca("WHIRLIGO_TIME_CA", c.ca);
        // A fresh client each time, so that no earlier authority setting carries over.
        engine::Director::getInstance()->getHttpClient().setCaFile("");
        stage.clearLog();

        const auto answers = ask();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].stamp, "");
        EXPECT_EQ(answers[0].thread, std::this_thread::get_id());
        // All three failures happen before any HTTP status exists, hence code 0, and then follow
        // the same path as an unreadable body.
        const std::vector<std::string> flow = {"code = 0", "string 转 json 失败", "请求服务器时间失败"};
        EXPECT_EQ(only(stage.logLines(), kFlowLines), flow);
        EXPECT_TRUE(loggedPart(stage.logLines(), c.errorPart));
    }
    close(refusing);
}

// The callback runs inside requestServerTime() itself, so a caller must be ready for the answer
// before the call returns.
TEST_F(ServerTimeTest, WithoutNetworkTheAnswerComesAtOnceWithoutARequest) {
    auto* bridge = dynamic_cast<Public_Desktop*>(Public_universal::getInstance());
    ASSERT_NE(bridge, nullptr);
    bridge->setNetwork(false);
    ScopedEnv url("WHIRLIGO_TIME_URL", std::string("https://127.0.0.1:9"));
    std::vector<std::string> answers;
    DataHandle::getInstance()->requestServerTime([&](const std::string& stamp) { answers.push_back(stamp); });
    // Before any frame.
    EXPECT_EQ(answers, std::vector<std::string>{""});
    EXPECT_EQ(engine::Director::getInstance()->getHttpClient().getPendingCount(), 0u);
    EXPECT_EQ(only(stage.logLines(), kFlowLines), (std::vector<std::string>{"未连接网络", "请求服务器时间失败"}));
    // Frames are pumped after the answer to show that no second one follows.
    stage.frames(3);
    EXPECT_EQ(answers.size(), 1u);
    // The bridge is reached through a global instance, so the state is put back for whatever runs
    // next.
    bridge->setNetwork(true);
}

// With nobody to answer, the call returns before it logs or queues anything.
TEST_F(ServerTimeTest, AnEmptyCallbackSendsNothing) {
    DataHandle::getInstance()->requestServerTime({});
    EXPECT_EQ(engine::Director::getInstance()->getHttpClient().getPendingCount(), 0u);
    EXPECT_TRUE(stage.logLines().empty());
}

// The scheme is checked before a request is queued, so here too the empty answer comes within the
// call, with no frame pumped.
TEST_F(ServerTimeTest, APlainHttpServiceIsRefused) {
    ScopedEnv url("WHIRLIGO_TIME_URL", std::string("http://127.0.0.1:9"));
    std::vector<std::string> answers;
    DataHandle::getInstance()->requestServerTime([&](const std::string& stamp) { answers.push_back(stamp); });
    EXPECT_EQ(answers, std::vector<std::string>{""});
    EXPECT_EQ(engine::Director::getInstance()->getHttpClient().getPendingCount(), 0u);
    EXPECT_TRUE(stage.logged("server-time URL is not HTTPS: http://127.0.0.1:9"));
    EXPECT_TRUE(stage.logged("请求服务器时间失败"));
}

TEST_F(ServerTimeTest, RequestHandsBackTheParsedBody) {
    TimeServerProcess server(WHIRLIGO_TIMESERVER, {});
    ASSERT_GT(server.port(), 0);
    // Set on the client directly, because this test calls request() with a full address and does
    // not go through requestServerTime().
    engine::Director::getInstance()->getHttpClient().setCaFile(kCertDir + "/ca.pem");
    // Both ways of sending must give the same single reply; they differ in the last argument
    // alone.
    for (const bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "queued");
        std::vector<engine::Value> replies;
        DataHandle::getInstance()->request(
            server.baseUrl() + "/echo", {{"ignored", "yes"}}, [&](const engine::Value& v) { replies.push_back(v); },
            engine::HttpRequest::Method::Post, immediate);
        ASSERT_TRUE(stage.framesUntil([&] { return !replies.empty(); }));
        stage.frames(3);
        ASSERT_EQ(replies.size(), 1u);
        const auto& map = replies[0].asValueMap();
        // The map does not become a body: the request carries none.
        EXPECT_EQ(map.at("method").asString(), "POST");
        EXPECT_EQ(map.at("body").asString(), "");
    }
}

// getDifTime and getCurrentSystemTime read and write local time, here Central European time.
class LocalTimeTest : public ::testing::Test {
protected:
    // The plain stage is enough, since these tests need the clock and the log but no Home screen.
    testing_support::Stage stage;
    ScopedEnv tz{"TZ", std::string(kBerlin)};
};

// The sign tells the direction: positive when the first stamp is the later one. Leading zeros make
// no difference, and an empty stamp on either side gives 0.
TEST_F(LocalTimeTest, DifTimeIsTheFirstStampMinusTheSecond) {
    struct Case {
        const char* a;
        const char* b;
        double seconds;
    };
    // Stamps are turned into instants before subtracting. On 28 March 3:30 is summer time, 1:30
    // UTC, and 1:30 is winter time, 0:30 UTC, so 3600 s lie between them and not 7200. From 28
    // February to 1 March 2020 it is two days, because of the leap day.
    const Case cases[] = {
        {"2021-3-5 10:0:0", "2021-3-5 9:0:0", 3600},
        {"2021-3-5 9:0:0", "2021-3-5 10:0:0", -3600},
        {"2021-1-31 23:0:0", "2021-2-1 1:0:0", -7200},
        {"2021-03-05 09:05:03", "2021-3-5 9:5:3", 0},
        {"2021-12-31 23:59:59", "2022-1-1 0:0:0", -1},
        {"2020-3-1 0:0:0", "2020-2-28 0:0:0", 2 * 86400},
        // Clocks go from 2:00 to 3:00 on 28 March 2021: an hour of the wall clock is missing.
        {"2021-3-28 3:30:0", "2021-3-28 1:30:0", 3600},
        // And from 3:00 back to 2:00 on 31 October 2021: that day has 25 hours.
        {"2021-10-31 12:0:0", "2021-10-30 12:0:0", 25 * 3600},
        {"", "2021-3-5 9:0:0", 0},
        {"2021-3-5 9:0:0", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " - " + c.b);
        EXPECT_DOUBLE_EQ(DataHandle::getInstance()->getDifTime(c.a, c.b), c.seconds);
    }
}

// In the hour the clocks go back a reading occurs twice; it always counts as its first
// occurrence, whatever the calls before looked at (mktime with tm_isdst = -1 starts from the
// previous call's offset). In the skipped hour it counts with the offset before the change.
TEST(LocalTimeChanges, DifTimeDependsOnItsStampsAlone) {
    struct Case {
        const char* zone;
        const char* a;
        const char* b;
        double seconds;
    };
    // In Berlin 2:30 on 31 October counts as summer time, 0:30 UTC, while 3:30 is winter time,
    // 2:30 UTC, which makes 7200 s. The skipped 2:30 on 28 March takes the winter offset and
    // becomes 1:30 UTC, an hour after 1:30. Sydney has its seasons the other way round, so both
    // directions of change are met in either half of the year.
    const Case cases[] = {
        // Berlin: back from 3:00 CEST to 2:00 CET on 31 October, forward from 2:00 to 3:00 on 28 March.
        {"Europe/Berlin", "2021-10-31 2:30:0", "2021-10-31 1:30:0", 3600},
        {"Europe/Berlin", "2021-10-31 3:30:0", "2021-10-31 2:30:0", 7200},
        {"Europe/Berlin", "2021-10-31 2:0:0", "2021-10-31 2:59:59", -3599},
        {"Europe/Berlin", "2021-3-28 2:30:0", "2021-3-28 1:30:0", 3600},
        // Sydney: back from 3:00 AEDT to 2:00 AEST on 4 April, forward from 2:00 to 3:00 on 3 October.
        {"Australia/Sydney", "2021-4-4 2:30:0", "2021-4-4 1:30:0", 3600},
        {"Australia/Sydney", "2021-4-4 3:30:0", "2021-4-4 2:30:0", 7200},
        {"Australia/Sydney", "2021-10-3 2:30:0", "2021-10-3 1:30:0", 3600},
        {"Australia/Sydney", "2021-10-3 3:30:0", "2021-10-3 1:30:0", 3600},
    };
    // One stamp in each half of the year, asked first, so that either offset is the one last used.
    const char* const earlier[] = {"2021-1-15 12:0:0", "2021-7-15 12:0:0"};
    testing_support::Stage stage;
    for (const Case& c : cases) {
        // Named zones need the system's time-zone database, unlike the written-out rule used by
        // the fixture above.
        ScopedEnv tz{"TZ", std::string(c.zone)};
        for (const char* stamp : earlier) {
            SCOPED_TRACE(std::string(c.zone) + " after " + stamp + ": " + c.a + " - " + c.b);
            (void)DataHandle::getInstance()->getDifTime(stamp, stamp);
            // The call before it leaves the offset of January or July behind, and the result must
            // be the same after both.
            EXPECT_DOUBLE_EQ(DataHandle::getInstance()->getDifTime(c.a, c.b), c.seconds);
            (void)DataHandle::getInstance()->getDifTime(stamp, stamp);
            // Swapping the stamps has to give the exact opposite. The priming call is repeated
            // because the comparison above has itself looked at other dates.
            EXPECT_DOUBLE_EQ(DataHandle::getInstance()->getDifTime(c.b, c.a), -c.seconds);
        }
    }
}

// An empty stamp returns before anything is logged. Otherwise each stamp appears twice, and the
// whole log is compared, so an additional line would fail too.
TEST_F(LocalTimeTest, DifTimeLogsBothStampsOnlyWhenItComputes) {
    DataHandle::getInstance()->getDifTime("", "2021-3-5 9:0:0");
    EXPECT_TRUE(stage.logLines().empty());
    DataHandle::getInstance()->getDifTime("2021-3-5 10:0:0", "2021-3-5 9:0:0");
    const std::vector<std::string> expected = {"time1:2021-3-5 10:0:0", "time2:2021-3-5 9:0:0",
                                               "oo-time1:2021-3-5 10:0:0", "oo-time2:2021-3-5 9:0:0"};
    EXPECT_EQ(stage.logLines(), expected);
}

// Covers missing fields, an overlong number and trailing text. The results are dropped on purpose:
// the requirement is that the call returns, not which value it gives.
TEST_F(LocalTimeTest, DifTimeSurvivesTextThatIsNoStamp) {
    for (const char* text : {"abc", "2021", "2021-3", "-- ::", "99999999999999999999-99-99 99:99:99", "2021-3-5 9:0:0 extra"}) {
        SCOPED_TRACE(text);
        (void)DataHandle::getInstance()->getDifTime(text, "2021-3-5 9:0:0");
    }
}

TEST_F(LocalTimeTest, CurrentSystemTimeIsTheClocksLocalTimeWithoutLeadingZeros) {
    struct Case {
        int year, month, day, hour, minute, second;  // UTC
        const char* local;
    };
    // 8:05:03 UTC is 9:05:03 in winter. In June the offset is two hours, so 22:00 becomes midnight
    // and day and month move on. The last row stays one second short of the new year.
    const Case cases[] = {
        {2021, 3, 5, 8, 5, 3, "2021-3-5 9:5:3"},
        {2021, 6, 30, 22, 0, 0, "2021-7-1 0:0:0"},
        {2021, 12, 31, 22, 59, 59, "2021-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        std::tm utc{};
        utc.tm_year = c.year - 1900;
        utc.tm_mon = c.month - 1;
        utc.tm_mday = c.day;
        utc.tm_hour = c.hour;
        utc.tm_min = c.minute;
        utc.tm_sec = c.second;
        // timegm reads the fields as UTC whatever TZ says; mktime would apply the Central European
        // offset here and shift every expected text.
        engine::Director::getInstance()->clock().setFixed(static_cast<double>(timegm(&utc)));
        const std::string now = DataHandle::getInstance()->getCurrentSystemTime();
        EXPECT_EQ(now, c.local);
        // The text must also be readable by getDifTime(), since stamps made here are later
        // compared by it.
        EXPECT_DOUBLE_EQ(DataHandle::getInstance()->getDifTime(now, c.local), 0);
    }
}

}  // namespace
