/*
 * Checks what the desktop bridge reads from the writable folder: the language folder chosen by
 * Language.plist, and the two open flags. Each path case writes its own plist, or none, into a new
 * stage before asking the bridge, while the flag test replaces the engine halfway and goes on over
 * the same folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Public_Desktop.h"
#include "engine/base/Director.h"
#include "engine/base/Value.h"
#include "engine/platform/FileUtils.h"
#include "support/Stage.h"

namespace {

// folders(3) gives "lang0/", "lang1/" and "lang2/", so 2 is its last valid index.
engine::ValueVector folders(int count) {
    engine::ValueVector list;
    for (int i = 0; i < count; ++i) list.emplace_back("lang" + std::to_string(i) + "/");
    return list;
}

TEST(UniversalBridgeTest, RootPathIsTheFolderOfTheCurrentLanguageOrEmpty) {
    struct Case {
        const char* name;
        bool writeFile;
        engine::ValueMap dict;
        std::string root;
    };
    // The pairs sit on the edges of the list: with three folders index 2 gives "lang2/", while 3
    // and -1 give an empty path. The index must be stored as a number, since the text "2" is
    // refused even though the list has that entry.
    const Case cases[] = {
        {"third of seven", true, {{"CurLanguage", engine::Value(2)}, {"LanguageArr", engine::Value(folders(7))}}, "lang2/"},
        {"last of three", true, {{"CurLanguage", engine::Value(2)}, {"LanguageArr", engine::Value(folders(3))}}, "lang2/"},
        {"no file", false, {}, ""},
        {"index as text", true, {{"CurLanguage", engine::Value("2")}, {"LanguageArr", engine::Value(folders(7))}}, ""},
        {"no list", true, {{"CurLanguage", engine::Value(2)}}, ""},
        {"list not an array", true, {{"CurLanguage", engine::Value(0)}, {"LanguageArr", engine::Value("lang0/")}}, ""},
        {"index past the end", true, {{"CurLanguage", engine::Value(3)}, {"LanguageArr", engine::Value(folders(3))}}, ""},
        {"negative index", true, {{"CurLanguage", engine::Value(-1)}, {"LanguageArr", engine::Value(folders(3))}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::Stage stage;
        auto& files = engine::Director::getInstance()->getFileUtils();
        const std::string path = files.getWritablePath() + "Language.plist";
        if (c.writeFile) {
            ASSERT_TRUE(files.writeValueMapToFile(c.dict, path));
        }
        Public_Desktop bridge;
        EXPECT_EQ(bridge.getRootPath(), c.root);
        // The path is the first thing logged, whether or not the file exists.
        EXPECT_EQ(stage.logLines().front(), "缓存路径" + path);
        EXPECT_EQ(stage.logged("当前语言路径：" + c.root), !c.root.empty());
    }
}

TEST(UniversalBridgeTest, FlagsStartTrueAndAClearedOneStaysClearedAcrossRuns) {
    testing_support::Stage stage;
    Public_Desktop bridge;
    EXPECT_TRUE(bridge.getFirstOpen());
    EXPECT_TRUE(bridge.getIsBoxOpen());
    bridge.setFirstOpen(false);
    bridge.setIsBoxOpen(false);

    // The next run: a new engine over the same writable directory.
    engine::Director::destroyInstance();
    // The new engine must be pointed at the old folder before the flags are read.
    engine::Director::getInstance()->getFileUtils().setWritablePath(stage.writableDir().string());
    EXPECT_FALSE(bridge.getFirstOpen());
    EXPECT_FALSE(bridge.getIsBoxOpen());
    // Setting one flag back must leave the other cleared.
    bridge.setIsBoxOpen(true);
    EXPECT_TRUE(bridge.getIsBoxOpen());
    EXPECT_FALSE(bridge.getFirstOpen());
}

}  // namespace
