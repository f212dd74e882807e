/*
 * Launches the app delegate on a test stage and checks what each launch leaves behind: the running
 * scene, the first-open flag, the language file in the writable directory and the event posted on
 * return from the background. The tests build the stage first and set the first-open flag before
 * launching, because the launch chooses between welcome pages and Home from that flag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/event/EventCustom.h"
#include "engine/event/EventListener.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "screens/welcome/WelcomePage.h"
#include "support/ScopedEnv.h"
#include "support/Stage.h"

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A null scene or one with more than one child gives false, so a failed launch shows up as a
// failed expectation and not as a crash.
template <class Layer>
bool runs(engine::Scene* scene) {
    return scene && scene->getChildrenCount() == 1 && dynamic_cast<Layer*>(scene->getChildren().front());
}

TEST(AppDelegateTest, FirstLaunchCopiesTheLanguageFileInTheDevicesLanguageAndShowsTheWelcomePagesOnce) {
    // LC_ALL and LC_MESSAGES outrank LANG in a POSIX locale lookup, so both are unset to let the
    // French LANG decide.
    testing_support::ScopedEnv all("LC_ALL", std::nullopt);
    testing_support::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    testing_support::ScopedEnv lang("LANG", "fr_FR.UTF-8");
    testing_support::Stage stage;
    Public_universal::getInstance()->setFirstOpen(true);
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_FALSE(Public_universal::getInstance()->getFirstOpen());
    EXPECT_TRUE(runs<WelcomePage>(engine::Director::getInstance()->getRunningScene()));
    const auto copy = stage.writableDir() / "Language.plist";
    ASSERT_TRUE(std::filesystem::exists(copy));
    auto& files = engine::Director::getInstance()->getFileUtils();
    engine::ValueMap shipped = files.getValueMapFromFile("Language.plist");
    ASSERT_FALSE(shipped.empty());
    // The copy may differ from the shipped file in this one key; comparing whole maps catches a
    // lost or altered key as well.
    shipped["CurLanguage"] = engine::Value(4);
    EXPECT_EQ(files.getValueMapFromFile(copy.string()), shipped);
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "French/");
}

TEST(AppDelegateTest, LaterLaunchesGoHomeAndLeaveThePlayersLanguageCopyAlone) {
    testing_support::Stage stage;
    const auto copy = stage.writableDir() / "Language.plist";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // launch could overwrite it.
    std::ofstream(copy) << "changed by the player";
    Public_universal::getInstance()->setFirstOpen(false);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    stage.frames(1);
    EXPECT_TRUE(runs<Home>(engine::Director::getInstance()->getRunningScene()));
    EXPECT_EQ(readAll(copy), "changed by the player");
}

TEST(AppDelegateTest, ReturningFromTheBackgroundPostsOnceAfterTheLoopRestarted) {
    testing_support::Stage stage;
    Public_universal::getInstance()->setFirstOpen(false);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    stage.frames(1);
    // One entry per event holds the loop state at that moment: a second post would add an entry,
    // and a post before the restart would record false.
    std::vector<bool> loopRunningAtEvent;
    auto* director = engine::Director::getInstance();
    director->getEventDispatcher().addCustomEventListener(
        "_THE_GAME_RETURN_FOREGROUND",
        [&](engine::EventCustom*) { loopRunningAtEvent.push_back(director->isAnimating()); });
    app.applicationDidEnterBackground();
    EXPECT_FALSE(director->isAnimating());
    EXPECT_TRUE(loopRunningAtEvent.empty());
    app.applicationWillEnterForeground();
    EXPECT_EQ(loopRunningAtEvent, std::vector<bool>{true});
}

}  // namespace
