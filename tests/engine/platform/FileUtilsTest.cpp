/*
 * Tests how files are found, read, written and removed, on a real file system. Most tests build a
 * small tree in the stage's writable folder, point the Director's FileUtils at it through a
 * resource root, search paths or a writable path, and compare the answers with what is on disk.
 * Many also check the stage's log, where a failed read or write should leave one line and a
 * successful one nothing. The put and listing helpers use the standard library directly, so the
 * setup does not lean on the code under test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "support/Stage.h"

namespace fs = std::filesystem;

namespace {

engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }

// Creates missing parent folders first, as ofstream does not. The stream is a temporary, so the
// text is written out and the file closed by the end of the statement.
void put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Directory iteration has no fixed order, so the names are sorted to make them comparable with a
// literal list.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes write(2) fail with EFBIG past `bytes` for as long as it lives; root is not exempt.
class FileSizeLimit {
public:
    // SIGXFSZ has to be ignored: by default it ends the process before write can return EFBIG.
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first and the signal handler second, so the signal stays ignored for as
    // long as the low limit is in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST(FileUtils, SearchPathsAreTriedInOrderThenTheRoot) {
    testing_support::Stage stage;
    const fs::path root = stage.writableDir() / "res";
    put(root / "hd/icon.png", "hd");
    put(root / "common/icon.png", "common");
    put(root / "common/only.txt", "only");
    put(root / "top.txt", "top");
    put(stage.writableDir() / "elsewhere/abs.txt", "abs");

    files().setResourceRoot(root.string());
    // One path without a trailing slash, one with it, and an absolute one that must be used as it
    // is and not joined to the root.
    files().setSearchPaths({"hd", "common/", (stage.writableDir() / "elsewhere").string()});

    struct Case {
        const char* name;
        const char* content;
    };
    // icon.png is in both hd and common, and the earlier path wins; only.txt is found in the
    // second path, abs.txt in the third, and top.txt after all of them in the root itself.
    const Case cases[] = {{"icon.png", "hd"}, {"only.txt", "only"}, {"top.txt", "top"}, {"abs.txt", "abs"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(files().isFileExist(c.name)) << c.name;
        EXPECT_EQ(files().getStringFromFile(c.name), c.content) << c.name;
    }
    EXPECT_EQ(files().fullPathForFilename("icon.png"), (root / "hd/icon.png").string());
    EXPECT_EQ(files().fullPathForFilename("nothing.png"), "");
    // A folder of that name exists under the root, but a folder does not count as a file.
    EXPECT_FALSE(files().isFileExist("hd"));
    EXPECT_TRUE(stage.logLines().empty());
}

// A file still to come in an earlier search path wins over one already present in a later one,
// and the wait is asked only about paths where no file is.
TEST(FileUtils, APendingFileIsBroughtInWhereTheSearchMissesIt) {
    testing_support::Stage stage;
    const fs::path root = stage.writableDir() / "res";
    put(root / "common/icon.png", "common");
    put(root / "common/here.png", "here");
    const fs::path late = root / "hd/icon.png";
    std::vector<std::string> asked;
    files().setResourceRoot(root.string());
    files().setSearchPaths({"hd/", "common/"});
    // The call-back stands in for a download that finishes during the wait: it creates the one
    // late file before returning, and the search must then look at that path again.
    files().setPendingFileWait([&](const std::string& path) {
        asked.push_back(path);
        if (path == late.string()) put(late, "hd");
    });

    EXPECT_EQ(files().getStringFromFile("here.png"), "here");
    EXPECT_EQ(files().getStringFromFile("icon.png"), "hd");
    EXPECT_EQ(files().fullPathForFilename("icon.png"), late.string());
    EXPECT_EQ(files().fullPathForFilename("nothing.png"), "");
    // The call-back refers to local variables of this test, so it must be removed before they go
    // out of scope.
    files().setPendingFileWait(nullptr);

    // here.png is asked about in hd only, as common has it. icon.png is asked about once, as it
    // exists by the second lookup. nothing.png is asked about in both paths and then the root,
    // which makes five in all.
    const std::vector<std::string> expected = {(root / "hd/here.png").string(), late.string(),
                                               (root / "hd/nothing.png").string(),
                                               (root / "common/nothing.png").string(),
                                               (root / "nothing.png").string()};
    EXPECT_EQ(asked, expected);
    EXPECT_TRUE(stage.logLines().empty());
}

TEST(FileUtils, MissingFileReadsEmptyWithOneLogLine) {
    testing_support::Stage stage;
    EXPECT_EQ(files().getDataFromFile("no/such/file.txt"), "");
    ASSERT_EQ(stage.logLines().size(), 1u);
    EXPECT_NE(stage.logLines()[0].find("no/such/file.txt"), std::string::npos);
}

TEST(FileUtils, WritablePathIsCreatedOnFirstUseAndEndsWithASlash) {
    testing_support::Stage stage;
    const fs::path dir = stage.writableDir() / "a/b/save";
    files().setWritablePath(dir.string());
    // Setting the path must not touch the disk; the folder and its missing parents appear when the
    // path is first asked for.
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(files().getWritablePath(), dir.string() + "/");
    EXPECT_TRUE(fs::is_directory(dir));

    // A relative name is taken from the writable path, and the write creates the sub folder by
    // itself.
    ASSERT_TRUE(files().writeStringToFile("relative", "sub/note.txt"));
    EXPECT_EQ(files().getStringFromFile(dir.string() + "/sub/note.txt"), "relative");
    EXPECT_TRUE(files().removeFile("sub/note.txt"));
    // Removing a file that is already gone returns false but is not logged, as the last check
    // shows.
    EXPECT_FALSE(files().removeFile("sub/note.txt"));
    EXPECT_TRUE(stage.logLines().empty());
}

TEST(FileUtils, DefaultWritablePathFollowsXdgDataHomeThenHome) {
    testing_support::Stage stage;
    const std::string tmp = stage.writableDir().string();
    struct Case {
        const char* xdg;  // null: unset
        std::string expected;
    };
    // A trailing slash must not be doubled. A relative XDG_DATA_HOME counts as unset, so the last
    // two cases both fall back to the folder under HOME.
    const Case cases[] = {
        {"/xdg", tmp + "/xdg/whirligo/"},
        {"/xdg2/", tmp + "/xdg2/whirligo/"},
        {"relative/ignored", tmp + "/home/.local/share/whirligo/"},
        {nullptr, tmp + "/home/.local/share/whirligo/"},
    };
    // Copies the value into a string because a later setenv may invalidate the pointer from
    // getenv. nullopt keeps an unset variable apart from an empty one.
    auto saved = [](const char* name) {
        return std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
    };
    const auto savedXdg = saved("XDG_DATA_HOME");
    const auto savedHome = saved("HOME");
    setenv("HOME", (tmp + "/home").c_str(), 1);
    for (const auto& c : cases) {
        if (!c.xdg) {
            unsetenv("XDG_DATA_HOME");
        } else if (c.xdg[0] == '/') {
            // Absolute values are moved under the stage's folder, so "/xdg" becomes a folder there
            // and nothing is created at the top of the file system.
            setenv("XDG_DATA_HOME", (tmp + c.xdg).c_str(), 1);
        } else {
            setenv("XDG_DATA_HOME", c.xdg, 1);
        }
        // A new object per case works out its default path from the environment just set, with no
        // path left over from an earlier case.
        engine::FileUtils fresh;
        EXPECT_EQ(fresh.getWritablePath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    };
    restore("XDG_DATA_HOME", savedXdg);
    restore("HOME", savedHome);
}

TEST(FileUtils, WriteReplacesTheWholeFileAndLeavesNoTemporaries) {
    testing_support::Stage stage;
    const std::string path = stage.writableDir().string() + "/save.txt";
    ASSERT_TRUE(files().writeStringToFile(std::string(100000, 'a'), path));
    // If the 100000 bytes were overwritten in place without truncation, the rest of them would
    // follow "short".
    ASSERT_TRUE(files().writeStringToFile("short", path));
    EXPECT_EQ(files().getStringFromFile(path), "short");
    ::chmod(path.c_str(), 0640);
    // Empty text must still leave a file behind, with the 0640 mode set just before carried over
    // to the replacement.
    ASSERT_TRUE(files().writeStringToFile("", path));
    EXPECT_EQ(files().getStringFromFile(path), "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(listing(stage.writableDir()), std::vector<std::string>{"save.txt"});
}

TEST(FileUtils, FailedWriteLogsAndKeepsTheOldFile) {
    testing_support::Stage stage;
    const fs::path dir = stage.writableDir();
    const std::string path = (dir / "save.plist").string();
    ASSERT_TRUE(files().writeStringToFile("old contents", path));
    put(dir / "blocker", "a file where a folder should be");

    struct Case {
        const char* what;
        std::string target;
        std::size_t size;
    };
    // The first case writes 1048576 bytes against a limit of 4096 and so fails partway. The other
    // two write 10 bytes, well under the limit, and fail because of the target itself.
    const Case cases[] = {
        {"disk full midway", path, 1 << 20},
        {"parent is a file", (dir / "blocker/save.plist").string(), 10},
        {"target is a folder", dir.string(), 10},
    };
    for (const auto& c : cases) {
        stage.clearLog();
        bool ok;
        {
            // The inner block ends the limit before the checks, so reads, logging and the test's
            // own output run without it.
            FileSizeLimit limit(4096);
            ok = files().writeStringToFile(std::string(c.size, 'x'), c.target);
        }
        EXPECT_FALSE(ok) << c.what;
        ASSERT_EQ(stage.logLines().size(), 1u) << c.what;
        EXPECT_NE(stage.logLines()[0].find(c.target), std::string::npos) << stage.logLines()[0];
        EXPECT_EQ(files().getStringFromFile(path), "old contents") << c.what;
        // A partly written temporary in this folder would show up here as a third name.
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"blocker", "save.plist"})) << c.what;
    }
}

TEST(FileUtils, AnUncreatableWritablePathIsReportedOnceAndWritesFail) {
    testing_support::Stage stage;
    put(stage.writableDir() / "blocker", "a file where a folder should be");
    files().setWritablePath((stage.writableDir() / "blocker/save").string());
    // The path is asked for three times but the failure may be logged only once.
    for (int i = 0; i < 3; ++i) (void)files().getWritablePath();
    EXPECT_EQ(stage.logLines().size(), 1u);
    stage.clearLog();
    // The earlier report does not silence the write: it has to fail and log a line of its own.
    EXPECT_FALSE(files().writeStringToFile("data", "note.txt"));
    EXPECT_EQ(stage.logLines().size(), 1u);
    EXPECT_EQ(files().getStringFromFile(stage.writableDir().string() + "/blocker"), "a file where a folder should be");
}
