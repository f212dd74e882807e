/*
 * Checks how the texture cache finds, shares, keeps and drops pictures, and that a picture decoded
 * late equals one decoded at once. A test writes PNG files into the stage's writable directory,
 * which also serves as the resource directory, and asks the Director's cache for them by name. The
 * results are judged by pixels, reference counts, the cache's size and the stage's log lines.
 * Loading and decoding are separate steps: addImage can return a texture whose rows are not
 * decoded yet, and its first use then decodes them or logs why it cannot.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TexturePrefetch.h"
#include "engine/scene/Sprite.h"
#include "support/Pictures.h"
#include "support/Stage.h"

namespace {

using engine::Color4B;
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
        // A fatal failure here makes GoogleTest skip the test body, so the tests can count on the
        // square being there.
        ASSERT_FALSE(testing_support::writeFramedSquare(dir_, "res/square.png").empty());
    }
    TextureCache& cache() { return Director::getInstance()->getTextureCache(); }
    std::string readFile(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // As a fixture member it outlives the locals of a test body, so a RefPtr held in a test
    // releases its texture while the stage still exists.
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
    // The pair (8, 8) and (7, 8) pins the inner edge of the transparent frame: column 7 is still
    // clear and column 8 is already opaque, so a picture shifted by one pixel fails.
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
    // Three names have been asked for by now, yet there is one entry, so memory is not spent once
    // per spelling. The lookups below take the short name and the full path alike.
    EXPECT_EQ(cache().size(), 1u);
    EXPECT_EQ(cache().getTextureForKey("square.png"), bySearchPath);
    EXPECT_EQ(cache().getTextureForKey((dir_ / "res/square.png").string()), bySearchPath);
}

TEST_F(TextureCacheTest, TheCacheKeepsItsTexturesAcrossFrames) {
    Texture2D* texture = cache().addImage("res/square.png");
    ASSERT_NE(texture, nullptr);
    stage_.frames(2);  // drains the autorelease pool
    // After the pool is drained the one reference left is the cache's own. A texture that the
    // cache did not retain would be gone by now.
    EXPECT_EQ(texture->referenceCount(), 1);
    EXPECT_EQ(cache().addImage("res/square.png"), texture);
}

TEST_F(TextureCacheTest, RemovingAllLeavesTexturesInUseAlive) {
    RefPtr<Texture2D> held = cache().addImage("res/square.png");
    stage_.frames(1);
    cache().removeAllTextures();
    EXPECT_EQ(cache().size(), 0u);
    EXPECT_EQ(cache().getTextureForKey("res/square.png"), nullptr);
    // The cache has dropped its reference and the frame has drained the pool, so the count of 1 is
    // the one that held owns.
    EXPECT_EQ(held->referenceCount(), 1);
    EXPECT_EQ(held->alphaAt(32, 32), 255);
    Texture2D* reloaded = cache().addImage("res/square.png");
    ASSERT_NE(reloaded, nullptr);
    // Since held keeps the old texture alive, its address cannot be reused, and a different
    // pointer proves that the file was loaded anew.
    EXPECT_NE(reloaded, held.get());
}

// What a sprite shows of a picture, drawn into a picture of its own size.
std::vector<std::uint32_t> drawn(Texture2D* texture) {
    RefPtr<engine::RenderTexture> target = engine::RenderTexture::create(texture->getPixelWidth(), texture->getPixelHeight());
    engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
    // With the anchor at the corner, a sprite at its default position covers the target exactly;
    // any other anchor would push part of it outside.
    sprite->setAnchorPoint(engine::Vec2(0, 0));
    target->begin();
    // The sprite is visited directly, without a scene, and must be visited between begin and end
    // to land in the target. The pixels are read after end.
    sprite->visit(Director::getInstance()->getRenderer(), engine::AffineTransform::identity());
    target->end();
    return target->readPixels();
}

TEST_F(TextureCacheTest, APictureDecodedWhenFirstNeededIsTheOneDecodedAtOnce) {
    // The largest values, 39 * 6 = 234 and 29 * 8 = 232, fit in a byte, so the colours do not wrap
    // and each column and row has its own shade.
    ASSERT_FALSE(testing_support::writePng(dir_, "res/opaque.png", 40, 30, [](int x, int y) {
                     return Color4B{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 90, 255};
                 }).empty());
    // Alpha runs from 0 at (0, 0) to 29 * 4 + 39 * 3 = 233, so no pixel is fully opaque and
    // blending of partly transparent pixels is compared too.
    ASSERT_FALSE(testing_support::writePng(dir_, "res/soft.png", 30, 40, [](int x, int y) {
                     return Color4B{200, 60, 30, static_cast<std::uint8_t>(x * 4 + y * 3)};
                 }).empty());
    struct Case {
        const char* file;
        bool opaque;
    };
    for (const Case& c : {Case{"res/square.png", false}, Case{"res/opaque.png", true}, Case{"res/soft.png", false}}) {
        SCOPED_TRACE(c.file);
        // The reference copy goes through Image and bypasses the cache, so it shares no texture
        // with the three below.
        RefPtr<Texture2D> eager = Texture2D::createWithImage(engine::Image::fromPngFile((dir_ / c.file).string()));
        ASSERT_TRUE(eager);
        // First needed by a drawing, a pixel read or the opacity test: each gives the same.
        std::vector<RefPtr<Texture2D>> lazy;
        for (int use = 0; use < 3; ++use) {
            // Without emptying the cache, addImage would return the same texture three times, and
            // its first use would decode it for the other two checks as well. The RefPtr in lazy
            // keeps the earlier ones alive.
            cache().removeAllTextures();
            lazy.emplace_back(cache().addImage(c.file));
            ASSERT_TRUE(lazy.back());
            EXPECT_FALSE(lazy.back()->isDecoded());
            // The size has to be right while the rows are still undecoded, since layout may ask
            // for it before anything is drawn.
            EXPECT_EQ(lazy.back()->getContentSize(), eager->getContentSize());
        }
        EXPECT_EQ(drawn(lazy[0].get()), drawn(eager.get()));
        // Differences are counted and checked once, so a wrong decode gives one failure instead of
        // one per pixel.
        int differing = 0;
        for (int y = 0; y < eager->getPixelHeight(); ++y) {
            for (int x = 0; x < eager->getPixelWidth(); ++x) differing += lazy[1]->pixelAt(x, y) != eager->pixelAt(x, y);
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(lazy[2]->isOpaque(), c.opaque);
        EXPECT_EQ(eager->isOpaque(), c.opaque);
        for (const auto& texture : lazy) EXPECT_TRUE(texture->isDecoded());
        EXPECT_TRUE(stage_.logLines().empty());
    }
}

TEST_F(TextureCacheTest, APictureWhoseRowsDoNotDecodeShowsTransparentWithOneLogLine) {
    const std::string png = readFile("res/square.png");
    // Half of the file keeps the header, so addImage succeeds and knows the size, but the rows
    // break off. Two copies give two textures: one fails on first use, the other in the prefetch.
    std::ofstream(dir_ / "res/cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
    std::ofstream(dir_ / "res/cut2.png", std::ios::binary) << png.substr(0, png.size() / 2);
    Texture2D* onFirstUse = cache().addImage("res/cut.png");
    Texture2D* ahead = cache().addImage("res/cut2.png");
    ASSERT_NE(onFirstUse, nullptr);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(onFirstUse->getContentSize(), engine::Size(64, 64));
    // Decoded by a helper thread, it still reports on the game's thread, when first used.
    engine::TexturePrefetch::decode({{ahead, 0}}, 2);
    EXPECT_TRUE(stage_.logLines().empty());
    for (Texture2D* texture : {onFirstUse, ahead}) {
        // Three uses follow for each texture, a pixel read, the opacity test and a drawing, and
        // together they must leave one line: the failure is remembered, not reported again.
        stage_.clearLog();
        EXPECT_EQ(texture->pixelAt(32, 32), 0u);
        EXPECT_FALSE(texture->isOpaque());
        EXPECT_EQ(drawn(texture), std::vector<std::uint32_t>(64 * 64, 0u));
        ASSERT_EQ(stage_.logLines().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(stage_.logLines()[0].rfind("Texture2D: cannot decode '" + texture->getPath() + "': ", 0), 0u)
            << stage_.logLines()[0];
        EXPECT_NE(stage_.logLines()[0].find("; it shows as transparent"), std::string::npos);
    }
}

TEST_F(TextureCacheTest, AFileThatCannotBeLoadedGivesNullAndOneLogLine) {
    std::ofstream(dir_ / "broken.png") << "not a png at all";
    const std::string png = readFile("res/square.png");
    // Both files start from a sound picture in which just the declared size is changed, so the
    // refusal comes from the size and not from otherwise unreadable data.
    std::ofstream(dir_ / "huge.png", std::ios::binary) << testing_support::withDeclaredSize(png, 32767, 24000);
    std::ofstream(dir_ / "empty.png", std::ios::binary) << testing_support::withDeclaredSize(png, 0, 64);
    struct Case {
        const char* file;
        const char* logStart;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.png", "TextureCache: picture 'missing.png' not found", ""},
        {"", "TextureCache: picture '' not found", ""},
        {"broken.png", "TextureCache: cannot decode '", "': not a PNG picture"},
        {"huge.png", "TextureCache: cannot decode '", "': declared size 32767 x 24000 is over the limit"},
        {"empty.png", "TextureCache: cannot decode '", "': declares an empty picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        stage_.clearLog();
        EXPECT_EQ(cache().addImage(c.file), nullptr);
        ASSERT_EQ(stage_.logLines().size(), 1u);
        EXPECT_EQ(stage_.logLines()[0].rfind(c.logStart, 0), 0u) << stage_.logLines()[0];
        EXPECT_NE(stage_.logLines()[0].find(c.reason), std::string::npos) << stage_.logLines()[0];
    }
    // Failed loads leave no entry behind, not even an empty one.
    EXPECT_EQ(cache().size(), 0u);
}

TEST_F(TextureCacheTest, AFileThatAppearsLaterStillLoads) {
    // The miss must not be remembered for the name, or the second call would still give null after
    // the file is written.
    EXPECT_EQ(cache().addImage("late.png"), nullptr);
    ASSERT_FALSE(testing_support::writeFramedSquare(dir_, "late.png").empty());
    EXPECT_NE(cache().addImage("late.png"), nullptr);
}

TEST_F(TextureCacheTest, KeepsMadeTexturesUnderTheirKey) {
    const std::uint32_t pixel = 0xFF00FF00u;
    Texture2D* made = Texture2D::createWithPixels(&pixel, 1, 1);
    cache().addTexture(made, "made:dot");
    EXPECT_EQ(cache().getTextureForKey("made:dot"), made);
    // Removal goes by the texture, not by its key, and the key must stop resolving with it.
    cache().removeTexture(made);
    EXPECT_EQ(cache().getTextureForKey("made:dot"), nullptr);
}

}  // namespace
