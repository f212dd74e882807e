#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Director;
using engine::RefPtr;
using engine::Texture2D;
using engine::TextureCache;
using testing_support::Stage;

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = stage_.writableDir();
        testing_support::useResourceDir(dir_);
        ASSERT_FALSE(testing_support::writeFramedSquare(dir_, "res/square.png").empty());
    }
    TextureCache& cache() { return Director::getInstance()->getTextureCache(); }

    Stage stage_;
    std::filesystem::path dir_;
};

TEST_F(TextureCacheTest, LoadsAPictureFoundThroughTheSearchPaths) {
    Director::getInstance()->getFileUtils().addSearchPath("res/");
    Texture2D* texture = cache().addImage("square.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelWidth(), 64);
    EXPECT_EQ(texture->getPixelHeight(), 64);
    EXPECT_EQ(texture->alphaAt(0, 0), 0);
    EXPECT_EQ(texture->alphaAt(63, 63), 0);
    EXPECT_EQ(texture->alphaAt(32, 32), 255);
    EXPECT_EQ(texture->alphaAt(8, 8), 255);
    EXPECT_EQ(texture->alphaAt(7, 8), 0);
    EXPECT_EQ(texture->getPath(), (dir_ / "res/square.png").string());
}

TEST_F(TextureCacheTest, EveryNameOfOneFileGivesTheSameTexture) {
    Director::getInstance()->getFileUtils().addSearchPath("res/");
    Texture2D* bySearchPath = cache().addImage("square.png");
    ASSERT_NE(bySearchPath, nullptr);
    EXPECT_EQ(cache().addImage("res/square.png"), bySearchPath);
    EXPECT_EQ(cache().addImage((dir_ / "res/square.png").string()), bySearchPath);
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().getTextureForKey("square.png"), bySearchPath);
    EXPECT_EQ(cache().getTextureForKey((dir_ / "res/square.png").string()), bySearchPath);
}

TEST_F(TextureCacheTest, TheCacheKeepsItsTexturesAcrossFrames) {
    Texture2D* texture = cache().addImage("res/square.png");
    ASSERT_NE(texture, nullptr);
    stage_.frames(2);  // drains the autorelease pool
    EXPECT_EQ(texture->referenceCount(), 1);
    EXPECT_EQ(cache().addImage("res/square.png"), texture);
}

TEST_F(TextureCacheTest, RemovingAllLeavesTexturesInUseAlive) {
    RefPtr<Texture2D> held = cache().addImage("res/square.png");
    stage_.frames(1);
    cache().removeAllTextures();
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_EQ(cache().getTextureForKey("res/square.png"), nullptr);
    EXPECT_EQ(held->referenceCount(), 1);
    EXPECT_EQ(held->alphaAt(32, 32), 255);
    Texture2D* reloaded = cache().addImage("res/square.png");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, held.get());
}

TEST_F(TextureCacheTest, AFileThatCannotBeLoadedGivesNullAndOneLogLine) {
    std::ofstream(dir_ / "broken.png") << "not a png at all";
    std::ifstream square(dir_ / "res/square.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(square), std::istreambuf_iterator<char>()};
    std::ofstream(dir_ / "huge.png", std::ios::binary) << testing_support::withDeclaredSize(png, 32767, 24000);
    struct Case {
        const char* file;
        const char* logStart;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.png", "TextureCache: picture 'missing.png' not found", ""},
        {"", "TextureCache: picture '' not found", ""},
        {"broken.png", "TextureCache: cannot decode '", ""},
        {"huge.png", "TextureCache: cannot decode '", "': declared size 32767 x 24000 is over the limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        stage_.clearLog();
        EXPECT_EQ(cache().addImage(c.file), nullptr);
        ASSERT_EQ(stage_.logLines().size(), 1u);
        EXPECT_EQ(stage_.logLines()[0].rfind(c.logStart, 0), 0u) << stage_.logLines()[0];
        EXPECT_NE(stage_.logLines()[0].find(c.reason), std::string::npos) << stage_.logLines()[0];
    }
    EXPECT_EQ(cache().size(), 0u);
}

TEST_F(TextureCacheTest, AFileThatAppearsLaterStillLoads) {
    EXPECT_EQ(cache().addImage("late.png"), nullptr);
    ASSERT_FALSE(testing_support::writeFramedSquare(dir_, "late.png").empty());
    EXPECT_NE(cache().addImage("late.png"), nullptr);
}

TEST_F(TextureCacheTest, KeepsMadeTexturesUnderTheirKey) {
    const std::uint32_t pixel = 0xFF00FF00u;
    Texture2D* made = Texture2D::createWithPixels(&pixel, 1, 1);
    cache().addTexture(made, "made:dot");
    EXPECT_EQ(cache().getTextureForKey("made:dot"), made);
    cache().removeTexture(made);
    EXPECT_EQ(cache().getTextureForKey("made:dot"), nullptr);
}

}  // namespace
