/*
 * Runs the application's start and its background and foreground calls, and checks which scene
 * comes up and what happens to the player's copy of Language.plist. Every test sets the first-open
 * flag before the launch, because the launch reads it to choose between the welcome pages and
 * Home. The copy lies in the stage's writable directory, and the tests compare it with the shipped
 * file or with its own earlier bytes. One test also locks the settings store, so that the flag
 * cannot be read at all.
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
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"
#include "screens/welcome/WelcomePage.h"
#include "support/ScopedEnv.h"
#include "support/StoreLocker.h"
#include "support/Stage.h"

namespace {

// Binary mode keeps the bytes as they are, so two results can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True only if the scene's single child is a Layer. A null scene, an empty one or one with a
// further child gives false.
template <class Layer>
bool runs(engine::Scene* scene) {
    return scene && scene->getChildrenCount() == 1 && dynamic_cast<Layer*>(scene->getChildren().front());
}

TEST(AppDelegateTest, FirstLaunchCopiesTheLanguageFileInTheDevicesLanguageAndShowsTheWelcomePagesOnce) {
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are removed to let the French LANG
    // decide, whatever the machine running the test has set.
    testing_support::ScopedEnv all("LC_ALL", std::nullopt);
    testing_support::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    testing_support::ScopedEnv lang("LANG", "fr_FR.UTF-8");
    testing_support::Stage stage;
    Public_universal::getInstance()->setFirstOpen(true);
    AppDelegate app;
    EXPECT_TRUE(app.applicationDidFinishLaunching());
    // The launch itself clears the flag, which is what keeps the welcome pages from coming up a
    // second time.
    EXPECT_FALSE(Public_universal::getInstance()->getFirstOpen());
    EXPECT_TRUE(runs<WelcomePage>(engine::Director::getInstance()->getRunningScene()));
    const auto copy = stage.writableDir() / "Language.plist";
    ASSERT_TRUE(std::filesystem::exists(copy));
    auto& files = engine::Director::getInstance()->getFileUtils();
    engine::ValueMap shipped = files.getValueMapFromFile("Language.plist");
    ASSERT_FALSE(shipped.empty());
    // The copy must equal the shipped file in everything but this entry, where 4 stands for
    // French. Comparing whole maps also catches a lost folder list.
    shipped["CurLanguage"] = engine::Value(4);
    EXPECT_EQ(files.getValueMapFromFile(copy.string()), shipped);
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "French/");
}

// The player's choice of language, as the language screen writes it.
std::string writePlayersLanguage(const std::filesystem::path& copy) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    // Starts from the shipped file, so the folder list is complete and a launch finds nothing to
    // repair; only the chosen language differs.
    engine::ValueMap chosen = files.getValueMapFromFile(std::string(WHIRLIGO_RESOURCE_DIR) + "/res/Language.plist");
    chosen["CurLanguage"] = engine::Value(3);
    files.writeValueMapToFile(chosen, copy.string());
    return readAll(copy);
}

TEST(AppDelegateTest, LaterLaunchesGoHomeAndLeaveThePlayersLanguageCopyAlone) {
    testing_support::Stage stage;
    const auto copy = stage.writableDir() / "Language.plist";
    const std::string chosen = writePlayersLanguage(copy);
    Public_universal::getInstance()->setFirstOpen(false);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    stage.frames(1);
    EXPECT_TRUE(runs<Home>(engine::Director::getInstance()->getRunningScene()));
    // Compares bytes and not values, so even rewriting the same content in another layout would
    // fail.
    EXPECT_EQ(readAll(copy), chosen);
}

// A store held in exclusive mode by another program cannot say whether this is the first
// start: nothing of one runs, and the player's language stays.
TEST(AppDelegateTest, AStartUnderAnExclusiveLockRunsNothingOfAFirstStart) {
    testing_support::Stage stage;
    const auto copy = stage.writableDir() / "Language.plist";
    const std::string chosen = writePlayersLanguage(copy);
    Public_universal::getInstance()->setFirstOpen(false);
    auto& store = engine::Director::getInstance()->getUserDefault();
    // The path is taken first, then the application's own connection is closed so that it does not
    // stand in the way of the exclusive lock.
    const std::string database = store.getFilePath();
    store.close();
    testing_support::StoreLocker locker(database, testing_support::StoreLocker::Mode::Exclusive);
    // Without a lock that really holds, the rest would only repeat an ordinary later launch.
    ASSERT_TRUE(locker.locked());
    AppDelegate app;
    app.applicationDidFinishLaunching();
    stage.frames(1);
    EXPECT_TRUE(runs<Home>(engine::Director::getInstance()->getRunningScene()));
    EXPECT_EQ(readAll(copy), chosen);
    // The lock goes first, and closing the store makes the next read start afresh. The flag must
    // still be false, as stored before the lock.
    locker.release();
    store.close();
    EXPECT_FALSE(Public_universal::getInstance()->getFirstOpen());
}

// Missing, unreadable or without its folder list, the language file comes back at start; a
// readable choice is kept.
TEST(AppDelegateTest, LaterLaunchesRepairALanguageCopyThatLostItsFolders) {
    testing_support::Stage stage;
    const auto copy = stage.writableDir() / "Language.plist";
    auto& files = engine::Director::getInstance()->getFileUtils();
    // A readable choice, 2, in a file without the folder list that turns it into a path.
    files.writeValueMapToFile({{"CurLanguage", engine::Value(2)}}, copy.string());
    Public_universal::getInstance()->setFirstOpen(false);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    // The folders are back and the choice has survived: 2 leads to the German folder. The damaged
    // file is kept beside the new one as .bak.
    EXPECT_EQ(Public_universal::getInstance()->getRootPath(), "German/");
    EXPECT_TRUE(std::filesystem::exists(copy.string() + ".bak"));
}

TEST(AppDelegateTest, ReturningFromTheBackgroundPostsOnceAfterTheLoopRestarted) {
    testing_support::Stage stage;
    Public_universal::getInstance()->setFirstOpen(false);
    AppDelegate app;
    app.applicationDidFinishLaunching();
    stage.frames(1);
    // One entry per event, holding whether the loop was running at that moment. A single true
    // therefore proves both that the event came once and that the loop had restarted before it.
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
