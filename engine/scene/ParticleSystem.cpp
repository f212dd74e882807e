/*
 * Simulates and draws a particle effect set up by a ParticleConfig, which is either read from a
 * property file and checked key by key or built in code. Both init forms end in setConfig, which
 * loads the texture and restarts the effect. While the node is on stage, each update ages the live
 * particles, then emits new ones; draw turns each particle into one textured quad. The position
 * type decides which space the stored positions are in, so emitOne, draw and
 * getParticleWorldPosition must agree on it.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

constexpr int kFormatVersion = 1;
// A cap on what a file may ask for, so that a typo cannot allocate without bound.
constexpr int kMaxParticlesLimit = 10000;
// Lives are counted down in float steps of 1/60 s; a remainder this small is rounding, not life.
constexpr float kLifeEpsilon = 1e-5f;

// Goes by the stored type, so a string holding digits does not count as a number.
bool isNumber(const Value& v) { return v.getType() == Value::Type::Integer || v.getType() == Value::Type::Double; }

// Checks one key after another; the first problem is kept in `error`.
class ConfigReader {
public:
    // Keeps references to both arguments, which must outlive the reader. The error string must
    // start empty, since ok() takes any text in it as a failure.
    ConfigReader(const ValueMap& dict, std::string& error) : dict_(dict), error_(error) {}

    bool ok() const { return error_.empty(); }

    // An absent optional key leaves `out` untouched, so the default already held there stands. The
    // same goes for the other readers.
    void number(const char* key, float& out, bool required, float min = -HUGE_VALF) {
        const Value* v = find(key, required);
        if (!v) return;
        if (!isNumber(*v)) return fail(key, "is not a number");
        const float f = v->asFloat();
        // Must come before the minimum test: NaN compares false with everything and would slip
        // through it.
        if (!std::isfinite(f)) return fail(key, "is out of range");
        if (f < min) return fail(key, "is below " + Value(min).asString());
        out = f;
    }

    void integer(const char* key, int& out, bool required, int min, int max) {
        const Value* v = find(key, required);
        if (!v) return;
        if (v->getType() != Value::Type::Integer) return fail(key, "is not an integer");
        // Range-checked in 64 bits before narrowing; 4294967297 cast straight to a 32-bit int
        // would pass as 1.
        const std::int64_t i = v->asInt64();
        if (i < min || i > max) return fail(key, "is not within " + std::to_string(min) + " to " + std::to_string(max));
        out = static_cast<int>(i);
    }

    void boolean(const char* key, bool& out) {
        const Value* v = find(key, false);
        if (!v) return;
        // The integers 0 and 1 are accepted as booleans; 2 is refused.
        const bool zeroOrOne = v->getType() == Value::Type::Integer && (v->asInt64() == 0 || v->asInt64() == 1);
        if (v->getType() != Value::Type::Boolean && !zeroOrOne) return fail(key, "is not true or false");
        out = v->asBool();
    }

    void text(const char* key, std::string& out, bool required) {
        const Value* v = find(key, required);
        if (!v) return;
        if (v->getType() != Value::Type::String) return fail(key, "is not a string");
        out = v->asString();
    }

    void color(const char* key, ParticleColor& out) {
        float c[4];
        // False means either absent or malformed; only the latter sets the error. In both cases
        // the array is unfilled and must not be read.
        if (!numbers(key, c, 4)) return;
        for (float x : c) {
            if (x < 0 || x > 1) return fail(key, "has a channel outside 0 to 1");
        }
        out = ParticleColor{c[0], c[1], c[2], c[3]};
    }

    void vec2(const char* key, Vec2& out, bool nonNegative) {
        float c[2];
        if (!numbers(key, c, 2)) return;
        if (nonNegative && (c[0] < 0 || c[1] < 0)) return fail(key, "is negative");
        out = Vec2(c[0], c[1]);
    }

    void fail(const std::string& key, const std::string& what) {
        // Later problems are dropped, so the message names the first bad key, for example "life"
        // is missing.
        if (ok()) error_ = "\"" + key + "\" " + what;
    }

private:
    const Value* find(const char* key, bool required) {
        // After the first failure every lookup yields null and the readers do nothing, which lets
        // readConfig list its keys without testing after each one.
        if (!ok()) return nullptr;
        auto it = dict_.find(key);
        if (it != dict_.end()) return &it->second;
        if (required) fail(key, "is missing");
        return nullptr;
    }

    bool numbers(const char* key, float* out, std::size_t count) {
        const Value* v = find(key, false);
        if (!v) return false;
        const ValueVector& list = v->asValueVector();
        const bool shaped = v->getType() == Value::Type::Vector && list.size() == count &&
                            std::all_of(list.begin(), list.end(), isNumber);
        if (!shaped) {
            fail(key, "is not an array of " + std::to_string(count) + " numbers");
            return false;
        }
        // Copied only once the length and every element have been checked, so the output is never
        // half filled.
        for (std::size_t i = 0; i < count; ++i) out[i] = list[i].asFloat();
        return true;
    }

    const ValueMap& dict_;
    std::string& error_;
};

std::string resolveAgainst(const std::string& folder, const std::string& name) {
    std::filesystem::path p(name);
    // Works on the text of the path alone, without looking at the disk: folder fx/fire with
    // ../img/spark.png gives fx/img/spark.png.
    if (p.is_absolute() || folder.empty()) return p.lexically_normal().string();
    return (std::filesystem::path(folder) / p).lexically_normal().string();
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The renderer keeps one tinted copy of a texture per tint; 16 levels a channel keep a system
// whose colours drift from making a copy every frame.
std::uint8_t tintLevel(float channel) { return static_cast<std::uint8_t>(std::lround(clamp01(channel) * 15.0f) * 17); }

// Maps a `size` rectangle centred on the particle, turned clockwise, into the particle's space.
AffineTransform quadTransform(const Particle& p, const Size& size) {
    const double radians = static_cast<double>(p.rotation) * M_PI / 180.0;
    const float cs = static_cast<float>(std::cos(radians));
    const float sn = static_cast<float>(std::sin(radians));
    AffineTransform t{cs, -sn, sn, cs, 0, 0};
    // Half of the turned diagonal is taken off the particle's position, which leaves the
    // rectangle's centre on it. An unrotated 20 x 10 quad at (100, 50) gets its corner at (90,
    // 45).
    t.tx = p.position.x - (t.a * size.width + t.c * size.height) / 2;
    t.ty = p.position.y - (t.b * size.width + t.d * size.height) / 2;
    return t;
}

}  // namespace

ParticleSystem* ParticleSystem::create(const std::string& plistFile) { return createNode<ParticleSystem>(plistFile); }

ParticleSystem* ParticleSystem::createWithTotalParticles(int maxParticles) {
    return createNode<ParticleSystem>(maxParticles);
}

// Nothing is stored in the system until the file has been found, parsed and checked. On false,
// createNode deletes the object and returns null.
bool ParticleSystem::init(const std::string& plistFile) {
    if (!Node::init()) return false;
    FileUtils& files = Director::getInstance()->getFileUtils();
    const std::string resolved = files.fullPathForFilename(plistFile);
    if (resolved.empty()) {
        warn("ParticleSystem: particle file '%s' not found", plistFile.c_str());
        return false;
    }
    const ValueMap dict = files.getValueMapFromFile(resolved);
    if (dict.empty()) {
        // FileUtils has logged what is wrong with the XML itself.
        warn("ParticleSystem: particle file '%s' holds no settings", plistFile.c_str());
        return false;
    }
    ParticleConfig config;
    std::string error;
    // Texture names are resolved against the folder of the file actually found, not against the
    // name the caller passed.
    if (!readConfig(dict, std::filesystem::path(resolved).parent_path().string(), config, error)) {
        warn("ParticleSystem: malformed particle file '%s': %s", plistFile.c_str(), error.c_str());
        return false;
    }
    fileName_ = plistFile;
    setConfig(config);
    return true;
}

bool ParticleSystem::init(int maxParticles) {
    if (!Node::init()) return false;
    if (maxParticles < 1 || maxParticles > kMaxParticlesLimit) {
        warn("ParticleSystem: cannot hold %d particles (1 to %d)", maxParticles, kMaxParticlesLimit);
        return false;
    }
    ParticleConfig config;
    // Every other setting keeps its ParticleConfig default.
    config.maxParticles = maxParticles;
    setConfig(config);
    return true;
}

bool ParticleSystem::readConfig(const ValueMap& dict, const std::string& folder, ParticleConfig& out,
                                std::string& error) {
    error.clear();
    // Filled as a local copy and assigned to `out` only on success, so a rejected file leaves the
    // caller's config as it was.
    ParticleConfig c;
    ConfigReader r(dict, error);
    // Starting from the supported version makes a file without the key acceptable. The wide limits
    // let any int through, so that a wrong version gets the more telling message below.
    int version = kFormatVersion;
    r.integer("version", version, false, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (r.ok() && version != kFormatVersion) r.fail("version", "is " + std::to_string(version) + ", expected 1");
    r.text("texture", c.texture, true);
    r.integer("maxParticles", c.maxParticles, true, 1, kMaxParticlesLimit);
    r.number("emissionRate", c.emissionRate, true, 0);
    r.number("duration", c.duration, false, -1);
    // -1 means emit without end. The minimum of -1 lets it pass, and this test catches what lies
    // between, such as -0.5.
    if (r.ok() && c.duration < 0 && c.duration != -1) r.fail("duration", "is negative but not -1");
    r.number("life", c.life, true, 0);
    r.number("lifeVariance", c.lifeVariance, false, 0);
    r.number("startSize", c.startSize, false, 0);
    r.number("startSizeVariance", c.startSizeVariance, false, 0);
    r.number("endSize", c.endSize, false, -1);
    // Here -1 means that the particle keeps its start size; emitOne tests for exactly this value.
    if (r.ok() && c.endSize < 0 && c.endSize != -1) r.fail("endSize", "is negative but not -1");
    r.number("endSizeVariance", c.endSizeVariance, false, 0);
    r.color("startColor", c.startColor);
    r.color("startColorVariance", c.startColorVariance);
    r.color("endColor", c.endColor);
    r.color("endColorVariance", c.endColorVariance);
    r.number("speed", c.speed, false);
    r.number("speedVariance", c.speedVariance, false, 0);
    r.number("angle", c.angle, false);
    r.number("angleVariance", c.angleVariance, false, 0);
    r.vec2("gravity", c.gravity, false);
    r.vec2("positionVariance", c.positionVariance, true);
    r.number("startRotation", c.startRotation, false);
    r.number("startRotationVariance", c.startRotationVariance, false, 0);
    r.number("endRotation", c.endRotation, false);
    r.number("endRotationVariance", c.endRotationVariance, false, 0);
    r.boolean("additive", c.additive);
    if (!r.ok()) return false;
    if (!c.texture.empty()) c.texture = resolveAgainst(folder, c.texture);
    out = c;
    return true;
}

// Also restarts the effect: particles made under the old settings are dropped.
void ParticleSystem::setConfig(const ParticleConfig& config) {
    config_ = config;
    texture_ = config_.texture.empty() ? nullptr : Director::getInstance()->getTextureCache().addImage(config_.texture);
    // Room for the full count is reserved up front so that emission need not reallocate. The max
    // matters because a negative count from code would turn into a huge size_t.
    particles_.reserve(static_cast<std::size_t>(std::max(config_.maxParticles, 0)));
    resetSystem();
}

void ParticleSystem::setPositionType(ParticlePositionType type) {
    if (type == positionType_) return;
    positionType_ = type;
    // The stored positions belong to the old space and would jump if read in the new one. The
    // emission clock is left running.
    particles_.clear();
}

// Only emission ends; live particles play out their remaining time.
void ParticleSystem::stopSystem() { active_ = false; }

void ParticleSystem::resetSystem() {
    active_ = true;
    // Clock and count must be reset together: with elapsed_ left standing and emitted_ at zero,
    // the next emit would find all past particles due at once.
    elapsed_ = 0;
    emitted_ = 0;
    particles_.clear();
}

Vec2 ParticleSystem::getParticleWorldPosition(const Particle& particle) const {
    // Free particles are stored in world coordinates already; the others are relative to the node
    // and follow it.
    return positionType_ == ParticlePositionType::Free ? particle.position : convertToWorldSpace(particle.position);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    // Needed even though cleanup removes schedules, because a node can be removed with cleanup off
    // and would otherwise keep ticking off stage.
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::update(float dt) {
    // Ageing comes first so that expired particles make room for new ones in the same frame, and
    // so that a new particle does not lose a step of its life at birth.
    ageParticles(dt);
    emit(dt);
    // An endless system meets this only after stopSystem; a finite one is stopped by emit when its
    // duration is over.
    if (autoRemove_ && !active_ && particles_.empty() && getParent()) {
        // May be the last reference: nothing may touch the system after this.
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& transform) {
    if (!texture_ || particles_.empty()) return;
    const Size picture = texture_->getContentSize();
    // Also protects the division by the width below.
    if (picture.width <= 0 || picture.height <= 0) return;
    // Free particles are in design coordinates; going through the world-to-node map keeps them
    // right when the system is drawn into a target of its own (a render texture).
    const AffineTransform space =
        positionType_ == ParticlePositionType::Free ? transform.after(getWorldToNodeTransform()) : transform;
    const float opacity = getDisplayedOpacity();
    TextureQuad quad;
    quad.texture = texture_.get();
    quad.rect = Rect(0, 0, picture.width, picture.height);
    quad.additive = config_.additive;
    for (const Particle& p : particles_) {
        // The particle's size is its width, and the height keeps the picture's proportions: size
        // 20 with a 64 x 32 picture gives 20 x 10.
        quad.size = Size(p.size, p.size * picture.height / picture.width);
        quad.transform = space.after(quadTransform(p, quad.size));
        // A channel of 0.5 becomes 7.5, rounds to level 8 and yields 8 * 17 = 136.
        quad.color = Color3B{tintLevel(p.color.r), tintLevel(p.color.g), tintLevel(p.color.b)};
        // Particle alpha is scaled by the node's cascaded opacity: 0.5 under 200 gives 100.
        quad.opacity = static_cast<std::uint8_t>(std::lround(clamp01(p.color.a) * opacity));
        renderer.drawTexture(quad);
    }
}

void ParticleSystem::ageParticles(float dt) {
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= kLifeEpsilon) {
            // The last particle fills the gap, which avoids shifting the rest but does not keep
            // their order. The index stays put so that the moved particle is aged too.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Velocity changes before position, so the new speed already counts in this step: 50 up
        // under gravity -100 with dt 0.1 becomes 40 and moves the particle by 4. Swapping the
        // lines would alter the paths.
        p.velocity += config_.gravity * dt;
        p.position += p.velocity * dt;
        p.color = ParticleColor{clamp01(p.color.r + p.colorDelta.r * dt), clamp01(p.color.g + p.colorDelta.g * dt),
                                clamp01(p.color.b + p.colorDelta.b * dt), clamp01(p.color.a + p.colorDelta.a * dt)};
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.rotation += p.rotationDelta * dt;
        ++i;
    }
}

void ParticleSystem::emit(float dt) {
    if (!active_) return;
    elapsed_ += dt;
    const bool finite = config_.duration >= 0;
    // Capping the time keeps a long last frame from emitting too many: rate 30 and duration 1 stay
    // at 30 particles even if elapsed_ reaches 1.5.
    const double activeTime = finite ? std::min(elapsed_, static_cast<double>(config_.duration)) : elapsed_;
    // The small margin keeps a product like 30 × 1.0000000298 from counting one particle short.
    const auto due = static_cast<long long>(std::floor(config_.emissionRate * activeTime + 1e-6));
    const long long room = config_.maxParticles - static_cast<long long>(particles_.size());
    // May come out at zero or below, in which case the loop does not run.
    const long long count = std::min(due - emitted_, room);
    for (long long i = 0; i < count; ++i) emitOne();
    // What did not fit is dropped rather than owed, so a full system does not burst later.
    emitted_ = due;
    if (finite && elapsed_ >= config_.duration) stopSystem();
}

void ParticleSystem::emitOne() {
    Random& random = Director::getInstance()->random();
    // One statement per draw: the order of draws is what makes a seeded run repeat.
    auto spread = [&random](float value, float variance) {
        // Maps a draw of 0 to -variance and 0.5 to no change; a draw of 0.75 with value 10 and
        // variance 4 gives 12.
        return value + variance * static_cast<float>(random.nextDouble() * 2.0 - 1.0);
    };
    auto spreadColor = [&spread](const ParticleColor& c, const ParticleColor& v) {
        ParticleColor out;
        out.r = clamp01(spread(c.r, v.r));
        out.g = clamp01(spread(c.g, v.g));
        out.b = clamp01(spread(c.b, v.b));
        out.a = clamp01(spread(c.a, v.a));
        return out;
    };
    const ParticleConfig& c = config_;
    Particle p;
    const float life = std::max(0.0f, spread(c.life, c.lifeVariance));
    p.timeToLive = life;
    const float ox = spread(0, c.positionVariance.x);
    const float oy = spread(0, c.positionVariance.y);
    // A free particle takes the emitter's world position at birth and is not carried along when
    // the node moves later.
    const Vec2 origin = positionType_ == ParticlePositionType::Free ? convertToWorldSpace(Vec2()) : Vec2();
    p.position = origin + Vec2(ox, oy);
    const float speed = spread(c.speed, c.speedVariance);
    // Angles run counterclockwise from the x axis, so 90 shoots up, whereas the rotation of nodes
    // and quads is clockwise.
    const double radians = static_cast<double>(spread(c.angle, c.angleVariance)) * M_PI / 180.0;
    p.velocity = Vec2(static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))) * speed;
    const float startSize = std::max(0.0f, spread(c.startSize, c.startSizeVariance));
    // With -1 no random number is drawn, so switching this setting shifts every later draw of a
    // seeded run.
    const float endSize = c.endSize == -1 ? startSize : std::max(0.0f, spread(c.endSize, c.endSizeVariance));
    p.color = spreadColor(c.startColor, c.startColorVariance);
    const ParticleColor endColor = spreadColor(c.endColor, c.endColorVariance);
    p.rotation = spread(c.startRotation, c.startRotationVariance);
    const float endRotation = spread(c.endRotation, c.endRotationVariance);
    p.size = startSize;
    if (life > 0) {
        // Changes are stored per second so that ageParticles only multiplies by dt: size 10 to 30
        // over a life of 2 gives 10 per second. A life of zero would divide by zero; such a
        // particle expires at the next ageing.
        const float perSecond = 1.0f / life;
        p.sizeDelta = (endSize - startSize) * perSecond;
        p.colorDelta = ParticleColor{(endColor.r - p.color.r) * perSecond, (endColor.g - p.color.g) * perSecond,
                                     (endColor.b - p.color.b) * perSecond, (endColor.a - p.color.a) * perSecond};
        p.rotationDelta = (endRotation - p.rotation) * perSecond;
    } else {
        p.colorDelta = ParticleColor{0, 0, 0, 0};
    }
    particles_.push_back(p);
}

}  // namespace engine
