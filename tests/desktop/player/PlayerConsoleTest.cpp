#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "support/ChildProcess.h"
#include "support/DumpJson.h"
#include "support/TimeServerProcess.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The player binary on a game past its first start whose backpack table is garbage: the Home
// screen logs its fifty backpack paths and the server time, and warns that the table was bad.
class PlayerConsole : public testing_support::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        prepare([] { DataHandle::getInstance()->getBackpackInfoFromPlist(); });
        std::ofstream(dir_ / "data/Backpack.plist", std::ios::trunc) << "not a property list";
        // Past the first 5 s request for the server time, then until its reply, which comes in
        // real time while the script runs flat out, is handled.
        script_ = writeScript("wait 6\nsettle\n");
    }
    // Runs the binary with `extra` options; its standard error.
    std::string run(const std::vector<std::string>& extra) const {
        std::vector<std::string> args = {WHIRLIGO_PLAYER_BINARY, "--headless", "--data-dir", (dir_ / "data").string(),
                                         "--resources", WHIRLIGO_RESOURCE_DIR, "--script", script_, "--time-url",
                                         server_.baseUrl(), "--time-ca",
                                         std::string(WHIRLIGO_TIMESERVER_CERT_DIR) + "/ca.pem", "--dump",
                                         path("home.json")};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string errors;
        EXPECT_EQ(testing_support::runProcess(args, {"ASAN_OPTIONS=detect_leaks=0"}, &errors), 0) << errors;
        return errors;
    }
    std::string log() const { return contents(dir_ / "data/whirligo.log"); }

    testing_support::TimeServerProcess server_{WHIRLIGO_TIMESERVER, {}};
    std::string script_;
};

TEST_F(PlayerConsole, ShowsOnlyWarningsWhileTheLogFileKeepsEveryLine) {
    ASSERT_GT(server_.port(), 0);
    const std::string errors = run({});
    EXPECT_NE(errors.find("Backpack.plist' could not be read"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("setBackpack-path"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("当前服务器时间"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("WritablePath"), std::string::npos) << errors;

    const std::string text = log();
    EXPECT_GE(count(text, " info    setBackpack-path:"), 50u) << text;
    EXPECT_GE(count(text, " info    当前服务器时间:"), 1u) << text;
    EXPECT_EQ(count(text, " warning DataHandle: '" + (dir_ / "data/Backpack.plist").string() + "' could not be read"), 1u)
        << text;
}

// A game past the guide that has not yet written the gift timer's file, as a player who quits
// soon after the guide leaves it: a swipe, every screen, the time service's replies. Nothing on
// the console, this start or the next.
TEST_F(PlayerConsole, AnOrdinaryGamePrintsNothing) {
    ASSERT_GT(server_.port(), 0);
    fs::remove(dir_ / "data/Backpack.plist");
    ASSERT_FALSE(fs::exists(dir_ / "data/Time.plist"));
    std::string script = "wait 1\nswipe 600 833 300 833 0.1\nwait 6\nsettle\n";
    for (const char* x : {"230.4", "384", "537.6", "691.2", "76.8"}) {
        script += "tap " + std::string(x) + " 1320\nwait 1\n";
    }
    script += "tap 40 1166\nwait 1\ntap 60 1316\nwait 1\nsettle\n";
    script_ = writeScript(script);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(run({}), "");
    }
    EXPECT_TRUE(fs::exists(dir_ / "data/Time.plist"));
}

TEST_F(PlayerConsole, VerbosePrintsEveryLine) {
    const std::string errors = run({"--verbose"});
    EXPECT_GE(count(errors, "setBackpack-path:"), 50u) << errors;
    EXPECT_NE(errors.find("当前服务器时间:"), std::string::npos) << errors;
    EXPECT_NE(errors.find("could not be read"), std::string::npos) << errors;
    EXPECT_EQ(count(log(), "setBackpack-path:"), count(errors, "setBackpack-path:"));
}

// A script reads what each sprite shows from the dump, the gold counter's digits included:
// they are cells of one strip picture.
TEST_F(PlayerConsole, TheDumpNamesThePictureOfEverySprite) {
    run({});
    const rapidjson::Document dump = testing_support::readJsonFile(path("home.json"));
    ASSERT_TRUE(dump.IsObject());
    const auto sprites = testing_support::findDumpNodes(dump, [](const rapidjson::Value& n) { return n.HasMember("rect"); });
    ASSERT_FALSE(sprites.empty());
    for (const rapidjson::Value* sprite : sprites) {
        const bool empty = (*sprite)["rect"][2].GetDouble() == 0;
        EXPECT_TRUE(empty || (sprite->HasMember("texture") && std::string((*sprite)["texture"].GetString()) != ""))
            << (*sprite)["kind"].GetString() << " " << (*sprite)["name"].GetString() << " has no picture name";
    }
    const auto digits = testing_support::findDumpNodes(dump, [](const rapidjson::Value& n) {
        return n.HasMember("texture") && std::string(n["texture"].GetString()) == "res/mainInterFace/fenshu.png";
    });
    EXPECT_GE(digits.size(), 1u);
    for (const rapidjson::Value* digit : digits) EXPECT_EQ((*digit)["rect"][3].GetDouble(), 70);
}

// A picture name from an edited table holding the control characters XML carries (a carriage
// return that would overwrite the console line, a line break that would forge another): the
// console shows the warning about it escaped, on one line.
class PlayerPictureName : public testing_support::PlayerTest {};

TEST_F(PlayerPictureName, ControlCharactersInItReachTheConsoleEscaped) {
    std::string picture;
    prepare([&picture] {
        DataHandle::getInstance()->setCurrentSpinnerId("10001");
        picture = DataHandle::getInstance()->getSpinnerInfoFromPlist("10001", "SpinnerPrefer").asString();
    });
    // Written by hand: the game's own writer never stores control characters.
    const fs::path table = dir_ / "data/SpinnerModel.plist";
    std::string xml = contents(table);
    const std::size_t at = xml.find("<string>" + picture + "</string>");
    ASSERT_NE(at, std::string::npos);
    xml.replace(at + 8, picture.size(), "spinner/a.png&#xd;all pictures found&#x9;&#xa;warning forged.png");
    std::ofstream(table, std::ios::trunc | std::ios::binary) << xml;
    std::string errors;
    ASSERT_EQ(testing_support::runProcess({WHIRLIGO_PLAYER_BINARY, "--headless", "--data-dir", (dir_ / "data").string(),
                                           "--resources", WHIRLIGO_RESOURCE_DIR, "--network", "off", "--frames", "2"},
                                          {"ASAN_OPTIONS=detect_leaks=0"}, &errors),
              0)
        << errors;
    EXPECT_NE(errors.find("'spinner/a.png\\x0dall pictures found\\x09\\x0awarning forged.png' not found\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find('\r'), std::string::npos);
    EXPECT_EQ(errors.find('\t'), std::string::npos);
    EXPECT_EQ(errors.find("\nwarning forged"), std::string::npos);
}

}  // namespace
