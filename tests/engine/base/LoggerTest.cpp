/*
 * Checks where logged lines end up: on the console, in the log file and in the hook that the test
 * stage reads back. Each test drives the Director's logger, mostly through engine::log and
 * engine::warn, then compares captured stderr, the bytes of the file or the stage's lines. Info
 * lines are buffered, so a test flushes, closes or logs a warning before it expects them in the
 * file. Tests that capture stderr set the console level first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "support/Stage.h"

namespace {

namespace fs = std::filesystem;
using engine::Logger;
using testing_support::Stage;

// Reads in binary, so sizes and positions are those on disk. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class LoggerTest : public ::testing::Test {
protected:
    Logger& logger() { return engine::Director::getInstance()->logger(); }
    fs::path file(const char* name = "whirligo.log") const { return stage_.writableDir() / name; }
    Stage stage_;
};

TEST_F(LoggerTest, TheConsoleShowsWhatItsSettingAsksForAndTheHookSeesEveryLineAsWritten) {
    struct Case {
        Logger::Console console;
        const char* expected;
    };
    // The same info line and warning are logged in all three cases; only what stderr should hold
    // differs.
    const Case cases[] = {
        {Logger::Console::Off, ""},
        {Logger::Console::Warnings, "cannot read 'a.plist'\n"},
        {Logger::Console::Everything, "path:a.plist\ncannot read 'a.plist'\n"},
    };
    for (const Case& c : cases) {
        logger().setConsole(c.console);
        // The hook's lines pile up from case to case: without this the second case would find four
        // lines instead of two.
        stage_.clearLog();
        ::testing::internal::CaptureStderr();
        engine::log("path:%s", "a.plist");
        engine::warn("cannot read '%s'", "a.plist");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_EQ(stage_.logLines(), (std::vector<std::string>{"path:a.plist", "cannot read 'a.plist'"}));
    }
}

// A picture name from an edited table may hold terminal commands or line breaks: the console
// and the file show them escaped, one line per line logged; the hook still gets the text as it is.
TEST_F(LoggerTest, ControlCharactersReachTheConsoleAndTheFileEscaped) {
    logger().setConsole(Logger::Console::Warnings);
    ASSERT_TRUE(logger().openFile(file().string()));
    // Holds raw escape, bell, newline, carriage return, tab and delete bytes. If the newline got
    // through, the text after it would pass for a warning of its own.
    const std::string name = "res/\x1b[2J\x1b]0;owned\x07spinner\nwarning forged\r\t\x7f.png";
    ::testing::internal::CaptureStderr();
    engine::warn("Sprite: cannot load '%s'", name.c_str());
    // UTF-8 bytes above 0x7f are no control characters and must come out unchanged.
    engine::warn("陀螺 %s", "ok");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Sprite: cannot load 'res/\\x1b[2J\\x1b]0;owned\\x07spinner\\x0awarning forged\\x0d\\x09\\x7f.png'\n"
              "陀螺 ok\n");
    logger().flush();
    const std::string text = contents(file());
    // Two warnings give two newlines; the one inside the name is written as four visible
    // characters and adds no third.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("spinner\\x0awarning forged"), std::string::npos) << text;
    EXPECT_EQ(stage_.logLines().front(), "Sprite: cannot load '" + name + "'");
}

TEST_F(LoggerTest, AWarningThatKeepsRepeatingIsShownOnceAMinuteButLoggedEveryTime) {
    logger().setConsole(Logger::Console::Warnings);
    ASSERT_TRUE(logger().openFile(file().string()));
    ::testing::internal::CaptureStderr();
    // The console gets this text once, while the hook and the file get it three times; with the
    // next warning, which is not held back, that makes four.
    for (int i = 0; i < 3; ++i) engine::warn("Could not resolve host: time.example");
    engine::warn("code = 0");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not resolve host: time.example\ncode = 0\n");
    EXPECT_EQ(stage_.logLines().size(), 4u);
    logger().flush();
    const std::string text = contents(file());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

TEST_F(LoggerTest, TheFileGetsEveryLineWithItsLevelInfoOnceFlushedAndWarningsAtOnce) {
    ASSERT_TRUE(logger().openFile(file().string()));
    engine::log("setBackpack-path:%s", "/data/Backpack.plist");
    EXPECT_EQ(contents(file()), "") << "info lines wait in the buffer";
    // A warning is written at once and takes the waiting info line with it, so both are in the
    // file without a flush.
    engine::warn("FileUtils: cannot write '%s': %s", "x", "No space left on device");
    const std::string text = contents(file());
    EXPECT_NE(text.find(" info    setBackpack-path:/data/Backpack.plist\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" warning FileUtils: cannot write 'x': No space left on device\n"), std::string::npos) << text;
    // Each line starts with the local date and time, to the millisecond.
    EXPECT_EQ(text[4], '-');
    // In a stamp laid out as YYYY-MM-DD HH:MM:SS.mmm, index 4 is the first dash and index 19 the
    // dot before the milliseconds.
    EXPECT_EQ(text[19], '.');

    engine::log("after");
    // Closing writes out what is still buffered, so "after" is found without a flush.
    logger().closeFile();
    EXPECT_NE(contents(file()).find("info    after\n"), std::string::npos);
    engine::log("once closed, only the hook");
    EXPECT_TRUE(stage_.logged("once closed, only the hook"));
}

TEST_F(LoggerTest, PastItsLimitTheFileMovesToDotOneSoBothStayBounded) {
    constexpr std::size_t kLimit = 16 * 1024;
    // An earlier run's file is appended to, and counts toward the limit.
    std::ofstream(file()) << std::string(kLimit - 100, 'x') << "\n";
    // The file already holds 16384 - 100 + 1 = 16285 bytes, which leaves 99. The first logged line
    // has 90 filler characters besides its number, stamp and level, so it no longer fits.
    ASSERT_TRUE(logger().openFile(file().string(), kLimit));
    const std::string filler(90, 'y');
    for (int i = 0; i < 1000; ++i) {
        engine::log("line %d %s", i, filler.c_str());
        // Flushing only now and then means that lines may still be waiting in the buffer when a
        // turn comes.
        if (i % 50 == 0) logger().flush();
    }
    engine::log("%s", std::string(10000, 'z').c_str());
    logger().flush();
    const std::string current = contents(file());
    const std::string older = contents(file("whirligo.log.1"));
    EXPECT_LE(current.size(), kLimit);
    EXPECT_LE(older.size(), kLimit);
    // Nothing is lost at the turn: the older file ends where the current one begins.
    const auto number = [](const std::string& text, std::size_t at) { return std::stoi(text.substr(at + 5)); };
    EXPECT_EQ(number(older, older.rfind("line ")) + 1, number(current, current.find("line ")));
    EXPECT_EQ(older.find("xxxx"), std::string::npos) << "the first run's lines are two rotations old";
    EXPECT_NE(current.find("zzzz [cut]\n"), std::string::npos);
    // The line of 10000 characters is cut and marked, so a run of kMaxLine z's must not appear.
    EXPECT_EQ(current.find(std::string(engine::LogFile::kMaxLine, 'z')), std::string::npos);
    EXPECT_NE(current.find("line 999 "), std::string::npos);
}

TEST_F(LoggerTest, AFileThatCannotBeOpenedOrWrittenIsDroppedWithAWarningAndTheGameGoesOn) {
    logger().setConsole(Logger::Console::Off);
    // The parent folder does not exist and opening does not create it; the system's reason ends up
    // in the message.
    EXPECT_FALSE(logger().openFile((stage_.writableDir() / "no such dir" / "whirligo.log").string()));
    EXPECT_TRUE(stage_.logLines().back().starts_with("Logger: cannot open '")) << stage_.logLines().back();
    EXPECT_TRUE(stage_.logLines().back().ends_with("No such file or directory; no log file is kept"));

    // Every write to /dev/full fails as on a full disk.
    ASSERT_TRUE(logger().openFile("/dev/full"));
    stage_.clearLog();
    engine::warn("DataCommit: full disk");
    // The warning itself comes first, then the report of the failed write. Because warnings are
    // written at once, the failure shows here and not at a later flush.
    ASSERT_EQ(stage_.logLines().size(), 2u);
    EXPECT_EQ(stage_.logLines()[1], "Logger: cannot write '/dev/full': No space left on device; no log file is kept");
    // The file is dropped by now, so neither this line nor the flush adds a second report: two
    // earlier lines plus this one make three.
    engine::log("still logging");
    logger().flush();
    EXPECT_TRUE(stage_.logged("still logging"));
    EXPECT_EQ(stage_.logLines().size(), 3u) << "the failure is told once";
}

}  // namespace
