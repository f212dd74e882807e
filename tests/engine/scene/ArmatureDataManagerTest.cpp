/*
 * Edited copies of the "duo" fixture go into a stage's writable directory, are registered with the
 * armature manager, and are then judged through its lookups, Armature::create and the log. A test
 * begins with a Stage, because the paths come from its writableDir() and the manager is fetched
 * from the Director afterwards. The table tests build a new Stage per row, and expected sizes such
 * as 1 rely on the registry being empty when a row starts. Edits are plain text replacements, so
 * they depend on the exact spacing of the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ArmatureTestSupport.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ArmatureDataManager.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

namespace fs = std::filesystem;
using engine::Armature;
using engine::ArmatureDataManager;

// Asks the Director at the time of use, so no reference to the manager is carried from one Stage
// to the next.
ArmatureDataManager& manager() { return engine::Director::getInstance()->getArmatureDataManager(); }

// Both fragments have to occur in the same log line. A path in one message and the reason in
// another do not count as a match.
bool loggedContaining(const testing_support::Stage& stage, const std::string& a, const std::string& b) {
    return std::any_of(stage.logLines().begin(), stage.logLines().end(), [&](const std::string& line) {
        return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    });
}

TEST(ArmatureDataManager, ReaddingAChangedFileMakesTheNewDescriptionTakeEffect) {
    testing_support::Stage stage;
    const std::string path = fx_test::installDuo(stage.writableDir() / "duo");
    ASSERT_TRUE(manager().addArmatureFileInfo(path));
    engine::RefPtr<Armature> before = Armature::create("duo");
    ASSERT_TRUE(before);

    std::string changed = fx_test::readText(path);
    // replaced() hands the text back unchanged when the pattern is missing. A fixture with other
    // spacing would therefore show up below, as x staying 0 or the name staying "idle".
    changed = fx_test::replaced(changed, R"({ "name": "body", "picture": "body.png" })",
                                R"({ "name": "body", "picture": "body.png", "x": 7 })");
    changed = fx_test::replaced(changed, R"("name": "idle")", R"("name": "breathe")");
    fx_test::writeText(path, changed);
    // The null lookup between removal and re-adding proves the old entry is gone, so the new
    // values further down cannot come from it.
    manager().removeArmatureFileInfo(path);
    EXPECT_EQ(manager().getArmatureData("duo"), nullptr);
    ASSERT_TRUE(manager().addArmatureFileInfo(path));

    engine::RefPtr<Armature> after = Armature::create("duo");
    ASSERT_TRUE(after);
    EXPECT_FLOAT_EQ(after->getBone("body")->getPositionX(), 7);
    // The rename keeps the animation's position in the list: index 0 still finds it, and what
    // differs is the name it reports.
    after->getAnimation()->playWithIndex(0);
    EXPECT_EQ(after->getAnimation()->getCurrentMovementID(), "breathe");

    // The armature made earlier keeps the description it was made from.
    EXPECT_FLOAT_EQ(before->getBone("body")->getPositionX(), 0);
    // Playing the old armature after the swap makes it look up its animations again, which works
    // only if it still has the old description to read from.
    before->getAnimation()->playWithIndex(0);
    EXPECT_EQ(before->getAnimation()->getCurrentMovementID(), "idle");
}

TEST(ArmatureDataManager, RemovingAFileDropsOnlyWhatItRegistered) {
    testing_support::Stage stage;
    const fs::path folder = stage.writableDir() / "duo";
    const std::string first = fx_test::installDuo(folder);
    // A second file that registers "duo" again (with a third bone) and "solo".
    std::string text = fx_test::readText(first);
    // The pattern includes the comma after the body entry, and the replacement ends in one too, so
    // the list stays valid JSON with body, tail and arm: three bones.
    text = fx_test::replaced(text, R"({ "name": "body", "picture": "body.png" },)",
                             R"({ "name": "body", "picture": "body.png" }, { "name": "tail" },)");
    text = fx_test::replaced(text, R"("armatures": [)",
                             R"("armatures": [ { "name": "solo", "bones": [ { "name": "only" } ] },)");
    fx_test::writeText(folder / "more.ExportJson", text);

    // Found through a search path, removed by the full path: both name the same file.
    engine::Director::getInstance()->getFileUtils().addSearchPath(stage.writableDir().string());
    ASSERT_TRUE(manager().addArmatureFileInfo(first));
    ASSERT_TRUE(manager().addArmatureFileInfo("duo/more.ExportJson"));
    // Three registrations were made (duo, then solo and duo again) but there are two names. The
    // later "duo" took the place of the earlier one, which the bone count of 3 confirms.
    EXPECT_EQ(manager().size(), 2u);
    EXPECT_EQ(manager().getArmatureData("duo")->bones.size(), 3u);

    // The first file no longer stands behind the current "duo", so removing it must leave both
    // entries alone. Dropping by name instead of by registering file would fail here.
    manager().removeArmatureFileInfo(first);
    ASSERT_NE(manager().getArmatureData("duo"), nullptr);
    EXPECT_EQ(manager().getArmatureData("duo")->bones.size(), 3u);
    EXPECT_NE(manager().getArmatureData("solo"), nullptr);

    // This file was added as "duo/more.ExportJson". Size 0 shows that the full path leads to the
    // same registration, and that both of its names go with it.
    manager().removeArmatureFileInfo((folder / "more.ExportJson").string());
    EXPECT_EQ(manager().size(), 0u);
}

TEST(ArmatureDataManager, MalformedFileLogsOneLineAndKeepsWhatWasRegistered) {
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        const char* reason;
    };
    // A row breaks one thing in an otherwise good description and names a fragment of the reason
    // expected in the log. For example, moving the last key from frame 30 to 31 puts it one past
    // the end of the animation. An empty `from` stands for an empty file.
    const Case cases[] = {
        {"not JSON", R"("version": 1,)", R"("version": 1,,)", "not valid JSON"},
        {"empty file", "", "", "not valid JSON"},
        {"other version", R"("version": 1)", R"("version": 2)", "version"},
        {"no armatures", R"("armatures")", R"("skeletons")", "has no \"armatures\""},
        {"unknown parent", R"("parent": "body")", R"("parent": "ghost")", "no earlier bone named 'ghost'"},
        {"bone named twice", R"("name": "arm")", R"("name": "body")", "'body' appears twice"},
        {"text for a number", R"("x": 20, "z": 1)", R"("x": "20", "z": 1)", "bones[1].x: not a number"},
        {"opacity beyond 255", R"("opacity": 55)", R"("opacity": 300)", "opacity"},
        {"key frame past the end", R"({ "frame": 30, "x": 60 })", R"({ "frame": 31, "x": 60 })", "outside"},
        {"track of no bone", R"("arm": [)", R"("leg": [)", "tracks.leg: no such bone"},
        {"animation without duration", R"("duration": 20,)", "", "has no \"duration\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Stage stage;
        const std::string path = fx_test::installDuo(stage.writableDir() / "duo");
        ASSERT_TRUE(manager().addArmatureFileInfo(path));
        const std::string good = fx_test::readText(path);
        // An empty `from` needs its own branch: searching for an empty string matches at position
        // 0, so replaced() would return the good text and the row would load without an error.
        fx_test::writeText(path, *c.from ? fx_test::replaced(good, c.from, c.to) : std::string());
        // Clears what the good load may have logged, so that the count of one line below covers
        // the failed load alone.
        stage.clearLog();

        // The path is already registered at this point. A false result shows that the file is read
        // again, not answered from the existing entry.
        EXPECT_FALSE(manager().addArmatureFileInfo(path));
        EXPECT_EQ(stage.logLines().size(), 1u);
        EXPECT_TRUE(loggedContaining(stage, "malformed armature file '" + path + "'", c.reason));
        // A failed reload must not half replace the entry: the name is still counted once and an
        // armature can still be made from it.
        EXPECT_EQ(manager().size(), 1u);
        EXPECT_NE(Armature::create("duo"), nullptr);
    }
}

// A parser or a destructor that recurses once per bracket would need 200000 stack frames here, so
// the nesting has to be handled without a call per level.
TEST(ArmatureDataManager, HostileNestingIsReadWithoutExhaustingTheStack) {
    constexpr std::size_t kDepth = 200000;
    const std::string open(kDepth, '[');
    const std::string nested = open + std::string(kDepth, ']');
    struct Case {
        const char* what;
        std::string from;  // in the fixture; empty: the whole file
        std::string to;
        const char* reason;  // null: the file still loads
    };
    // The rows reach different stages of loading: a syntax error at the end of the text, valid
    // JSON of the wrong type as the document and as a bone, and a valid but unused member that has
    // to be skipped without complaint.
    const Case cases[] = {
        {"unclosed brackets", "", open, "not valid JSON"},
        {"nested arrays for a document", "", nested, "document: not a JSON object"},
        {"nested arrays for a bone", R"({ "name": "body", "picture": "body.png" })", nested, "bones[0]: not an object"},
        {"nested arrays in a member nobody reads", R"("version": 1,)", R"("version": 1, "notes": )" + nested + ",",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Stage stage;
        const std::string path = fx_test::installDuo(stage.writableDir() / "duo");
        const std::string good = fx_test::readText(path);
        const std::string hostile = c.from.empty() ? c.to : fx_test::replaced(good, c.from, c.to);
        // Guards the row itself: if the pattern were not found, the file would be the good one and
        // the deep nesting would never be tried.
        ASSERT_NE(hostile, good);
        fx_test::writeText(path, hostile);

        // The null reason doubles as the expected result, so a row cannot ask for success and a
        // log message at once.
        EXPECT_EQ(manager().addArmatureFileInfo(path), c.reason == nullptr);
        if (c.reason) {
            EXPECT_TRUE(loggedContaining(stage, "malformed armature file '" + path + "'", c.reason));
            // Nothing was registered before the broken file in this stage, so any armature found
            // here would come from a partly read description.
            EXPECT_EQ(Armature::create("duo"), nullptr);
        } else {
            EXPECT_TRUE(stage.logLines().empty());
            EXPECT_NE(Armature::create("duo"), nullptr);
        }
    }
}

TEST(ArmatureDataManager, MissingFileOrUnknownNameGivesNullAndALogLine) {
    testing_support::Stage stage;
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    EXPECT_FALSE(manager().addArmatureFileInfo("res/ani/nowhere/nowhere.ExportJson"));
    EXPECT_TRUE(stage.logged("ArmatureDataManager: armature file 'res/ani/nowhere/nowhere.ExportJson' not found"));
    // The failed load leaves no placeholder behind, so the later create() fails on an unknown
    // name.
    EXPECT_EQ(manager().size(), 0u);

    EXPECT_EQ(Armature::create("nowhere"), nullptr);
    EXPECT_TRUE(stage.logged("Armature: no armature named 'nowhere' is registered"));
}

TEST(ArmatureDataManager, BoneWithAMissingPictureIsABareJoint) {
    testing_support::Stage stage;
    const std::string path = fx_test::installDuo(stage.writableDir() / "duo");
    // The picture is deleted before the description is registered, so no earlier load can have
    // kept it.
    fs::remove(stage.writableDir() / "duo" / "arm.png");
    ASSERT_TRUE(manager().addArmatureFileInfo(path));
    engine::RefPtr<Armature> armature = Armature::create("duo");
    ASSERT_TRUE(armature);
    EXPECT_NE(armature->getBone("arm"), nullptr);
    EXPECT_EQ(armature->getBonePicture("arm"), nullptr);
    // The size is that of the body picture alone. With the arm's picture the rest pose would span
    // x -20 to 25 and y -10 to 30, which is 45 by 40.
    EXPECT_EQ(armature->getContentSize(), engine::Size(40, 20));
}

}  // namespace
