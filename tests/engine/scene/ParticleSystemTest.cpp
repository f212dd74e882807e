/*
 * Runs particle systems in a live scene at 60 ticks a second and compares particle counts,
 * positions, looks and lifetimes with values worked out by hand. Most tests take a plain config
 * from steady(), change the few fields under study, put the system on stage with add() and step
 * time. A capacity of one is used where a single particle must be followed tick by tick. The
 * loading tests write or pick a settings file and check the fields read from it, or the null
 * result and the log line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ArmatureTestSupport.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/CairoRenderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "support/Stage.h"

namespace {

namespace fs = std::filesystem;
using engine::ParticleConfig;
using engine::ParticleSystem;
using engine::Vec2;

// Suits values reached in a few steps; positions summed over 30 ticks are given ten times as much.
constexpr float kTol = 1e-3f;

// A plain emitter: particles that outlive the test unless told otherwise, no spread.
ParticleConfig steady(float rate, int maxParticles = 1000, float life = 100) {
    // Fields not set here keep the defaults of ParticleConfig, so a test that depends on speed,
    // duration or colour sets it itself.
    ParticleConfig c;
    c.maxParticles = maxParticles;
    c.emissionRate = rate;
    c.life = life;
    return c;
}

// Gives each test a stage with an empty running scene. Systems emit only inside a running scene,
// so add() is enough to start one.
class ParticleStage : public ::testing::Test {
protected:
    void SetUp() override {
        scene_ = engine::Scene::create();
        stage_.run(scene_);
    }

    // The scene holds the system, so the returned pointer is good only while it stays a child.
    // Tests that look at a system after it has left the scene keep a RefPtr. The default position
    // (300, 400) is what the position and pixel checks count from.
    ParticleSystem* add(const ParticleConfig& config, Vec2 at = Vec2(300, 400)) {
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(config.maxParticles);
        system->setConfig(config);
        system->setPosition(at);
        scene_->addChild(system);
        return system;
    }

    // The fixture file beside its 8 x 8 picture, in the writable folder.
    std::string installSparks() {
        const fs::path folder = stage_.writableDir() / "sparks";
        fs::create_directories(folder);
        fx_test::writePng(folder / "spark.png", 8, 8);
        fx_test::writeText(folder / "sparks.plist", fx_test::readText(fx_test::kFixtures / "sparks.plist"));
        return (folder / "sparks.plist").string();
    }

    testing_support::Stage stage_;
    engine::Scene* scene_ = nullptr;
};

TEST_F(ParticleStage, FileSettingsReachTheSystem) {
    ParticleSystem* system = ParticleSystem::create(installSparks());
    // An assertion that ends the test, since the next line dereferences the pointer.
    ASSERT_NE(system, nullptr);
    const ParticleConfig& c = system->getConfig();
    EXPECT_EQ(c.maxParticles, 40);
    EXPECT_FLOAT_EQ(c.emissionRate, 20);
    EXPECT_FLOAT_EQ(c.duration, 0.5f);
    EXPECT_FLOAT_EQ(c.lifeVariance, 0.25f);
    EXPECT_FLOAT_EQ(c.endSize, 4);
    EXPECT_EQ(c.startColor, (engine::ParticleColor{1, 0.8f, 0.2f, 1}));
    EXPECT_EQ(c.endColorVariance, (engine::ParticleColor{0, 0, 0, 0}));
    EXPECT_EQ(c.gravity, Vec2(0, -200));
    EXPECT_EQ(c.positionVariance, Vec2(6, 2));
    EXPECT_FLOAT_EQ(c.endRotationVariance, 45);
    EXPECT_TRUE(system->isBlendAdditive());
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelWidth(), 8);
}

TEST_F(ParticleStage, EmitsRateTimesTimeParticles) {
    struct Case {
        float rate;
        float seconds;
    };
    const Case cases[] = {{10, 1}, {30, 2.5f}, {7, 3}, {120, 0.5f}, {45, 1.0f / 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " per second for " + std::to_string(c.seconds) + " s");
        ParticleSystem* system = add(steady(c.rate));
        stage_.seconds(c.seconds);
        // A count is whole and births fall on ticks, so one particle either way is accepted: 30
        // per second for 2.5 s should give 75. The life of 100 s and the room for 1000 keep deaths
        // and the cap out of the result.
        EXPECT_NEAR(static_cast<double>(system->getParticleCount()), c.rate * c.seconds, 1.0);
        // Takes the system off the stage so that it does not keep emitting during the next case.
        system->removeFromParent();
    }
}

TEST_F(ParticleStage, FiniteDurationEmitsItsShareAndStops) {
    ParticleConfig config = steady(20);
    // 20 per second for half a second makes 10 births. The particles live 100 s, so the count must
    // stay at 10 once emission has ended.
    config.duration = 0.5f;
    ParticleSystem* system = add(config);
    stage_.seconds(0.25f);
    EXPECT_TRUE(system->isActive());
    stage_.seconds(0.25f);
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 10u);
    stage_.seconds(1);
    EXPECT_EQ(system->getParticleCount(), 10u);
}

TEST_F(ParticleStage, NeverHoldsMoreThanItsMaximum) {
    // A second at this rate would give 600 particles. None dies in that time, so the count fills
    // to 25 and stays there.
    ParticleSystem* system = add(steady(600, 25));
    stage_.seconds(1);
    EXPECT_EQ(system->getParticleCount(), 25u);
}

TEST_F(ParticleStage, ParticlesDieAfterTheirLife) {
    struct Case {
        float life, lifeVariance;
    };
    for (const Case c : {Case{0.5f, 0}, Case{0.5f, 0.2f}}) {
        SCOPED_TRACE("life " + std::to_string(c.life) + " ± " + std::to_string(c.lifeVariance));
        ParticleConfig config = steady(40, 1000, c.life);
        config.lifeVariance = c.lifeVariance;
        // Emission ends after 40 x 0.25 = 10 births. From then on no replacement can hide a death,
        // and a fall in the count is a death.
        config.duration = 0.25f;
        ParticleSystem* system = add(config);
        stage_.seconds(0.25f);
        EXPECT_EQ(system->getParticleCount(), 10u);
        // The first was born on the second tick: with a life of 0.3 s at least, all still live.
        stage_.frames(2);
        EXPECT_EQ(system->getParticleCount(), 10u);
        // The last was born at 0.25 s and lives 0.7 s at most.
        stage_.seconds(0.7f);
        // One tick of margin for rounding: 2 + 42 + 1 ticks are 0.75 s since the last birth,
        // against a life of 0.7 s at most.
        stage_.frames(1);
        EXPECT_EQ(system->getParticleCount(), 0u);
        system->removeFromParent();
    }
}

TEST_F(ParticleStage, LifeOfExactlyHalfASecondEndsOnItsThirtiethTick) {
    // With room for one and a birth due on each tick, a free slot is refilled at once, so
    // timeToLive tells the old particle from the new.
    ParticleSystem* system = add(steady(60, 1, 0.5f));
    stage_.frames(1);
    ASSERT_EQ(system->getParticleCount(), 1u);
    stage_.frames(29);
    EXPECT_EQ(system->getParticleCount(), 1u);  // the replacement cannot be born while it lives
    // The birth tick takes nothing off the life. The 29 ticks after it leave 0.5 - 29/60 = 1/60 s.
    EXPECT_NEAR(system->getParticles()[0].timeToLive, 1.0f / 60, kTol);
    // Within this tick the dead particle has to be removed before new ones are emitted, or the
    // count would drop to 0 for a frame.
    stage_.frames(1);
    ASSERT_EQ(system->getParticleCount(), 1u);  // it died and a new one took its place
    EXPECT_NEAR(system->getParticles()[0].timeToLive, 0.5f, kTol);
}

TEST_F(ParticleStage, FiniteSystemWithAutoRemoveTakesItselfOut) {
    for (const bool autoRemove : {true, false}) {
        SCOPED_TRACE(autoRemove ? "auto-remove" : "kept");
        ParticleConfig config = steady(40, 100, 0.3f);
        config.duration = 0.2f;
        // The reference keeps the system readable after it has taken itself out of the scene.
        engine::RefPtr<ParticleSystem> system = add(config);
        system->setAutoRemoveOnFinish(autoRemove);
        stage_.seconds(0.45f);  // emission over, the last particles still alive
        EXPECT_EQ(system->getParent(), scene_);
        // Births end at 0.2 s and lives last 0.3 s, so the particles are gone at about 0.5 s; this
        // step goes on to 0.65 s. Removal waits for the last particle, not for the end of
        // emission.
        stage_.seconds(0.2f);
        EXPECT_EQ(system->getParticleCount(), 0u);
        EXPECT_EQ(system->getParent(), autoRemove ? nullptr : scene_);
        system->removeFromParent();
    }
    // Held by nothing but its parent: it goes away for good in its own update.
    ParticleConfig config = steady(40, 100, 0.1f);
    config.duration = 0.1f;
    // No pointer is kept, because the system is gone before the check; the scene's child count
    // stands in for it.
    add(config)->setAutoRemoveOnFinish(true);
    stage_.seconds(0.5f);
    EXPECT_EQ(scene_->getChildrenCount(), 0u);
}

TEST_F(ParticleStage, EndlessSystemWithAutoRemoveStaysUntilStopped) {
    engine::RefPtr<ParticleSystem> system = add(steady(30, 100, 0.2f));
    system->setAutoRemoveOnFinish(true);
    // Ten lifetimes pass. Particles keep dying, but a system that still emits is not finished and
    // stays.
    stage_.seconds(2);
    EXPECT_EQ(system->getParent(), scene_);
    system->stopSystem();
    // Shorter than the life of 0.2 s, so the youngest particles are still out and hold the system
    // in the scene. The next step passes that life, and it leaves.
    stage_.seconds(0.1f);
    EXPECT_EQ(system->getParent(), scene_);
    EXPECT_GT(system->getParticleCount(), 0u);
    stage_.seconds(0.2f);
    EXPECT_EQ(system->getParent(), nullptr);
}

// Runs one randomly spread emitter on a stage of its own and returns where its particles are after
// a second.
std::vector<Vec2> positionsAfterOneSecond(std::uint64_t seed) {
    testing_support::Stage stage;
    // Seeding comes before the first birth, so each random draw for the particles follows from the
    // seed.
    engine::Director::getInstance()->random().seed(seed);
    engine::Scene* scene = engine::Scene::create();
    stage.run(scene);
    ParticleConfig config = steady(50);
    config.speed = 80;
    config.speedVariance = 40;
    config.angleVariance = 180;
    config.positionVariance = Vec2(10, 5);
    config.gravity = Vec2(0, -30);
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(config.maxParticles);
    system->setConfig(config);
    system->setPosition(384, 683);
    scene->addChild(system);
    stage.seconds(1);
    std::vector<Vec2> positions;
    // The positions are copied because the stage, and the system with it, goes away on return.
    for (const auto& p : system->getParticles()) positions.push_back(p.position);
    return positions;
}

TEST(ParticleSystem, SameSeedGivesTheSameParticles) {
    const std::vector<Vec2> first = positionsAfterOneSecond(7);
    ASSERT_EQ(first.size(), 50u);
    // Compared without tolerance: the same seed must repeat the same draws in the same order, so
    // the floats match exactly.
    EXPECT_EQ(positionsAfterOneSecond(7), first);
    EXPECT_NE(positionsAfterOneSecond(8), first);
}

TEST_F(ParticleStage, ParticlesMoveByTheirSpeedAngleAndGravity) {
    struct Case {
        float angle, speed;
        Vec2 gravity;
        Vec2 offset;  // after half a second
    };
    // Each tick adds to the velocity and then moves by it, so step n moves by n times 100/3600.
    // The sum is about -12.9, while the smooth formula gives -12.5, well outside the tolerance.
    const float fall = -100.0f / 3600 * 30 * 31 / 2;  // gravity -100 summed over 30 ticks, velocity first
    const Case cases[] = {
        {0, 60, {}, {30, 0}},
        {90, 60, {}, {0, 30}},
        {180, 60, {}, {-30, 0}},
        {45, 60 * std::sqrt(2.0f), {}, {30, 30}},
        {0, 0, {0, -100}, {0, fall}},
    };
    // Angle 0 points right and 90 points up, so emission angles run anticlockwise. At 45 degrees a
    // speed of 60 x √2 is 60 along each axis, or 30 in half a second.
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle));
        ParticleConfig config = steady(60, 1);
        config.angle = c.angle;
        config.speed = c.speed;
        config.gravity = c.gravity;
        ParticleSystem* system = add(config);
        // The first tick only gives birth; the 30 after it are the half second of movement.
        stage_.frames(1 + 30);
        ASSERT_EQ(system->getParticleCount(), 1u);
        const Vec2 p = system->getParticles()[0].position;
        EXPECT_NEAR(p.x, 300 + c.offset.x, kTol * 10);
        EXPECT_NEAR(p.y, 400 + c.offset.y, kTol * 10);
        system->removeFromParent();
    }
}

TEST_F(ParticleStage, SizeColourAndRotationChangeLinearlyOverLife) {
    ParticleConfig config = steady(60, 1, 1);
    config.startSize = 10;
    config.endSize = 30;
    config.startColor = {1, 0, 0, 1};
    config.endColor = {0, 0, 1, 0};
    config.startRotation = 0;
    config.endRotation = 90;
    ParticleSystem* system = add(config);
    // One tick for the birth and 30 of the 60 in its life, so each value stands halfway: size 10
    // to 30 gives 20, rotation 0 to 90 gives 45.
    stage_.frames(1 + 30);
    // at() throws if no particle is out, where an index would read past the end.
    const engine::Particle& p = system->getParticles().at(0);
    EXPECT_NEAR(p.size, 20, kTol);
    EXPECT_NEAR(p.rotation, 45, kTol);
    EXPECT_NEAR(p.color.r, 0.5f, kTol);
    EXPECT_NEAR(p.color.b, 0.5f, kTol);
    EXPECT_NEAR(p.color.a, 0.5f, kTol);
}

TEST_F(ParticleStage, FreeParticlesStayWhereTheyWereBornWhenTheEmitterMoves) {
    ParticleSystem* free = add(steady(60, 1));
    ParticleSystem* relative = add(steady(60, 1));
    // Set before the first frame, so the one particle is born under this setting. The other system
    // keeps the default.
    relative->setPositionType(engine::ParticlePositionType::Relative);
    stage_.frames(1);
    free->setPosition(500, 400);
    relative->setPosition(500, 400);
    // Both particles were born with their emitter at x = 300. After the move the free one is still
    // there, while the relative one has gone along to 500.
    stage_.frames(1);
    const Vec2 f = free->getParticleWorldPosition(free->getParticles().at(0));
    const Vec2 r = relative->getParticleWorldPosition(relative->getParticles().at(0));
    EXPECT_NEAR(f.x, 300, kTol);
    EXPECT_NEAR(r.x, 500, kTol);
}

TEST_F(ParticleStage, DrawsEachParticleAsItsTintedTexture) {
    // A white picture takes on the tint unchanged, and adding it to the black background leaves
    // pure red.
    const std::vector<std::uint32_t> white(8 * 8, 0xffffffffu);
    ParticleConfig config = steady(60, 1);
    config.startSize = 16;
    config.startColor = {1, 0, 0, 1};
    config.additive = true;
    ParticleSystem* system = add(config);
    system->setTexture(engine::Texture2D::createWithPixels(white.data(), 8, 8));
    // The particle is drawn in its birth state, so the end size and end colour, left at their
    // defaults, have no part in the pixels.
    stage_.frames(1);
    system->setPosition(600, 400);  // the particle out stays at (300, 400)

    engine::CairoRenderer renderer;
    renderer.render(*scene_);
    const int row = 1366 - 400;  // frame rows run downwards
    EXPECT_EQ(renderer.framePixel(300, row), 0xffff0000u);
    // Size 16 reaches 8 pixels from the centre, so an offset of 6 is inside and one of 10 outside.
    // The 8 x 8 picture is thus stretched to the particle's size.
    EXPECT_EQ(renderer.framePixel(306, row + 6), 0xffff0000u);
    EXPECT_EQ(renderer.framePixel(310, row), 0xff000000u);
    EXPECT_EQ(renderer.framePixel(600, row), 0xff000000u);
}

TEST_F(ParticleStage, ResetStartsTheEmissionOver) {
    ParticleConfig config = steady(30);
    config.duration = 1;
    ParticleSystem* system = add(config);
    stage_.seconds(2);
    ASSERT_FALSE(system->isActive());
    // The 30 particles from the first run would live for 100 s, so a count of 0 shows that the
    // reset discards them. Emission then starts afresh: 30 x 0.5 = 15.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0u);
    stage_.seconds(0.5f);
    EXPECT_EQ(system->getParticleCount(), 15u);
}

TEST_F(ParticleStage, EmitsOnlyWhileRunning) {
    // Without a parent the system would be freed at the end of the first frame, so the test holds
    // a reference.
    engine::RefPtr<ParticleSystem> system = ParticleSystem::createWithTotalParticles(100);
    system->setConfig(steady(60, 100));
    stage_.seconds(1);
    EXPECT_EQ(system->getParticleCount(), 0u);
    scene_->addChild(system.get());
    stage_.seconds(0.5f);
    // Time spent off the stage is not made up: the count is 60 x 0.5 = 30, not 90.
    EXPECT_EQ(system->getParticleCount(), 30u);
}

TEST(ParticleSystem, BadFileGivesNullAndALogLine) {
    struct Case {
        const char* what;
        const char* key;
        engine::Value value;  // null: the key is removed
        const char* line;
    };
    const Case cases[] = {
        {"no maxParticles", "maxParticles", {}, "\"maxParticles\" is missing"},
        {"no texture", "texture", {}, "\"texture\" is missing"},
        {"rate as text", "emissionRate", "lots", "\"emissionRate\" is not a number"},
        {"zero capacity", "maxParticles", 0, "\"maxParticles\" is not within 1 to 10000"},
        {"real capacity", "maxParticles", 2.5, "\"maxParticles\" is not an integer"},
        {"negative life", "life", -1, "\"life\" is below 0"},
        {"duration of -0.5", "duration", -0.5, "\"duration\" is negative but not -1"},
        {"colour of three", "startColor", engine::ValueVector{1, 1, 1}, "\"startColor\" is not an array of 4"},
        {"colour above 1", "endColor", engine::ValueVector{1, 2, 1, 1}, "\"endColor\" has a channel outside 0 to 1"},
        {"gravity as one number", "gravity", 9.8, "\"gravity\" is not an array of 2 numbers"},
        {"other version", "version", 2, "\"version\" is 2, expected 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::Stage stage;
        auto& files = engine::Director::getInstance()->getFileUtils();
        // Each case starts from the good settings and spoils one key, so the logged complaint can
        // only be about that key.
        engine::ValueMap dict = files.getValueMapFromFile((fx_test::kFixtures / "sparks.plist").string());
        ASSERT_FALSE(dict.empty());
        if (c.value.isNull()) {
            dict.erase(c.key);
        } else {
            dict[c.key] = c.value;
        }
        const std::string path = (stage.writableDir() / "bad.plist").string();
        ASSERT_TRUE(files.writeValueMapToFile(dict, path));
        // Reading and writing the file may log too; clearing here lets the test demand exactly one
        // line from create().
        stage.clearLog();
        EXPECT_EQ(ParticleSystem::create(path), nullptr);
        ASSERT_EQ(stage.logLines().size(), 1u);
        // The line is searched rather than compared whole, so it may carry more text before or
        // after this part.
        EXPECT_NE(stage.logLines()[0].find("ParticleSystem: malformed particle file '" + path + "': " + c.line),
                  std::string::npos)
            << stage.logLines()[0];
    }
}

TEST(ParticleSystem, MissingOrBrokenFileGivesNullAndALogLine) {
    testing_support::Stage stage;
    EXPECT_EQ(ParticleSystem::create("res/ani/nowhere/nowhere.plist"), nullptr);
    EXPECT_TRUE(stage.logged("ParticleSystem: particle file 'res/ani/nowhere/nowhere.plist' not found"));

    // These files exist but yield no settings, which has a message of its own, apart from a
    // missing file and from a single bad key.
    for (const char* name : {"malformed.plist", "truncated.plist", "python_array.plist"}) {
        SCOPED_TRACE(name);
        stage.clearLog();
        const std::string path = (fs::path(WHIRLIGO_TEST_DATA_DIR) / "plist" / name).string();
        EXPECT_EQ(ParticleSystem::create(path), nullptr);
        EXPECT_TRUE(stage.logged("ParticleSystem: particle file '" + path + "' holds no settings"));
    }
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(0), nullptr);
    EXPECT_TRUE(stage.logged("ParticleSystem: cannot hold 0 particles (1 to 10000)"));
}

}  // namespace
