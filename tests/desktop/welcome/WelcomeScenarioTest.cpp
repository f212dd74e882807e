/*
 * Runs the player twice on one emptied data directory and checks JSON dumps of what is on screen.
 * The first run must show the welcome pages and then Home; the second must reach Home directly.
 * Both runs belong to one test because the fixture clears the directory before each test, and the
 * second run depends on what the first left there.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <optional>
#include <string>

#include "Player.h"
#include "desktop/PlayerTest.h"
#include "support/DumpJson.h"
#include "support/ScopedEnv.h"

namespace {

using testing_support::findDumpNode;
using testing_support::readJsonFile;
using testing_support::ScopedEnv;

class FirstStart : public testing_support::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A data directory that has never seen the game.
        std::filesystem::remove_all(dir_ / "data");
        std::filesystem::create_directories(dir_ / "data");
    }
};

const rapidjson::Value* ofKind(const rapidjson::Value& root, const std::string& kind) {
    // Reads "kind" without a check, so each node visited must have it as a string.
    return findDumpNode(root, [&](const rapidjson::Value& n) { return std::string(n["kind"].GetString()) == kind; });
}

const rapidjson::Value* withTexture(const rapidjson::Value& root, const std::string& texture) {
    // Unlike "kind", a texture is optional, so its presence is tested before it is read.
    return findDumpNode(root, [&](const rapidjson::Value& n) {
        return n.HasMember("texture") && std::string(n["texture"].GetString()) == texture;
    });
}

TEST_F(FirstStart, ShowsTheWelcomePagesInTheLanguageGivenThenHomeAndHomeAgainNextTime) {
    ScopedEnv all("LC_ALL", std::string("de_DE.UTF-8"));
    ScopedEnv lang("LANG", std::nullopt);  // the player sets it
    PlayerOptions o = options();
    // The option competes with a German LC_ALL and must win, hence the French texture expected
    // below.
    o.lang = "fr";
    o.script = writeScript("wait 1\ndump " + path("welcome.json") + "\nwait 16\ndump " + path("home.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);

    const auto welcome = readJsonFile(path("welcome.json"));
    ASSERT_FALSE(welcome.HasParseError());
    ASSERT_NE(ofKind(welcome, "WelcomePage"), nullptr);
    EXPECT_NE(withTexture(welcome, "French/zi01_03.png"), nullptr);
    EXPECT_EQ(ofKind(welcome, "Home"), nullptr);

    const auto home = readJsonFile(path("home.json"));
    ASSERT_FALSE(home.HasParseError());
    EXPECT_EQ(ofKind(home, "WelcomePage"), nullptr);
    EXPECT_NE(ofKind(home, "Home"), nullptr);

    // The second start goes to Home at once, still in French.
    o.lang = "es";
    o.script = writeScript("wait 0.2\ndump " + path("again.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);
    const auto again = readJsonFile(path("again.json"));
    ASSERT_FALSE(again.HasParseError());
    EXPECT_NE(ofKind(again, "Home"), nullptr);
    engine::Director::getInstance()->getFileUtils().setWritablePath((dir_ / "data").string());
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "French/");
    engine::Director::destroyInstance();
}

}  // namespace
