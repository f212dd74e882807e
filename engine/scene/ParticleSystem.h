#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

/// Colour with channels from 0 to 1.
struct ParticleColor {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    bool operator==(const ParticleColor&) const = default;
};

/// How an emitter behaves. Every "variance" widens its value to value ± variance, drawn evenly.
struct ParticleConfig {
    /// Resolved picture file; empty for none.
    std::string texture;
    /// Most particles alive at once.
    int maxParticles = 100;
    /// Particles per second.
    float emissionRate = 10;
    /// Seconds of emission; -1 emits for ever.
    float duration = -1;
    /// Seconds a particle lives.
    float life = 1;
    float lifeVariance = 0;
    /// Design units across.
    float startSize = 16;
    float startSizeVariance = 0;
    /// -1 keeps the start size.
    float endSize = -1;
    float endSizeVariance = 0;
    ParticleColor startColor;
    ParticleColor startColorVariance{0, 0, 0, 0};
    ParticleColor endColor;
    ParticleColor endColorVariance{0, 0, 0, 0};
    /// Design units per second.
    float speed = 0;
    float speedVariance = 0;
    /// Direction of emission in degrees, counter-clockwise from +x: 90 is straight up.
    float angle = 90;
    float angleVariance = 0;
    /// Design units per second², added to every particle's velocity.
    Vec2 gravity;
    /// Half the size of the box around the emitter that particles are born in, design units.
    Vec2 positionVariance;
    /// Degrees, clockwise.
    float startRotation = 0;
    float startRotationVariance = 0;
    float endRotation = 0;
    float endRotationVariance = 0;
    /// Adds light instead of covering what lies below.
    bool additive = false;
};

/// One live particle; size, colour and rotation change linearly over its life.
struct Particle {
    /// Free systems: design coordinates; relative systems: the system's node space.
    Vec2 position;
    /// Design units per second.
    Vec2 velocity;
    ParticleColor color;
    /// Per second.
    ParticleColor colorDelta;
    /// Design units across.
    float size = 0;
    /// Per second.
    float sizeDelta = 0;
    /// Degrees, clockwise.
    float rotation = 0;
    /// Degrees per second.
    float rotationDelta = 0;
    /// Seconds left.
    float timeToLive = 0;
};

/// Where live particles are kept.
enum class ParticlePositionType {
    /// In design coordinates: moving the emitter leaves the particles already out where they are.
    Free,
    /// In the system's node space: they move, turn and scale with it.
    Relative,
};

/// A particle emitter driven by a per-frame update while it runs. Draws use the director's
/// random source, so a seeded run repeats. Particles are born at the system's origin (its content
/// size is zero and its anchor the origin).
class ParticleSystem : public Node {
public:
    /// A system from a particle file (an XML property list, assets/README.md "Particle files");
    /// null with a log line when the file is missing or malformed.
    static ParticleSystem* create(const std::string& plistFile);
    /// A system of the default configuration holding up to `maxParticles`; set it up with setConfig.
    static ParticleSystem* createWithTotalParticles(int maxParticles);
    using Node::init;
    bool init(const std::string& plistFile);
    bool init(int maxParticles);

    /// Reads a particle file's dictionary into `out`; false with the reason in `error` when a
    /// required key is missing or a value has the wrong type or range. Picture names are taken
    /// relative to `folder`.
    static bool readConfig(const ValueMap& dict, const std::string& folder, ParticleConfig& out, std::string& error);

    /// Replaces the configuration (loading its texture) and restarts the system.
    void setConfig(const ParticleConfig& config);
    [[nodiscard]] const ParticleConfig& getConfig() const { return config_; }
    /// The picture every particle shows; null for none.
    void setTexture(Texture2D* texture) { texture_ = texture; }
    [[nodiscard]] Texture2D* getTexture() const { return texture_.get(); }
    [[nodiscard]] bool isBlendAdditive() const { return config_.additive; }
    /// The particle file's name as given; empty for a system built in code.
    [[nodiscard]] const std::string& getFileName() const { return fileName_; }

    /// Ends the emission; the particles out live on.
    void stopSystem();
    /// Removes every particle and emits again from the start of the duration.
    void resetSystem();
    /// True while emitting.
    [[nodiscard]] bool isActive() const { return active_; }
    [[nodiscard]] std::size_t getParticleCount() const { return particles_.size(); }
    /// The live particles, in no particular order.
    [[nodiscard]] const std::vector<Particle>& getParticles() const { return particles_; }
    /// A particle's position in design coordinates, whatever the position type.
    [[nodiscard]] Vec2 getParticleWorldPosition(const Particle& particle) const;
    /// Seconds since the emission began.
    [[nodiscard]] float getElapsed() const { return static_cast<float>(elapsed_); }

    /// When on, the system removes itself from its parent once it has stopped emitting and its
    /// last particle has died.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    [[nodiscard]] bool isAutoRemoveOnFinish() const { return autoRemove_; }
    /// Changing the type clears the live particles, whose positions meant the other space.
    void setPositionType(ParticlePositionType type);
    [[nodiscard]] ParticlePositionType getPositionType() const { return positionType_; }

    void onEnter() override;
    void onExit() override;
    /// Ages and moves the particles, then emits what the rate asks for; dt in seconds.
    void update(float dt) override;
    /// Each particle as its texture on a square of its size (the texture's aspect kept), turned by
    /// its rotation, tinted by its colour and faded by its alpha and the displayed opacity.
    void draw(Renderer& renderer, const AffineTransform& transform) override;

    ParticleSystem() = default;

private:
    void ageParticles(float dt);
    void emit(float dt);
    void emitOne();

    ParticleConfig config_;
    RefPtr<Texture2D> texture_;
    std::string fileName_;
    std::vector<Particle> particles_;
    ParticlePositionType positionType_ = ParticlePositionType::Free;
    bool active_ = true;
    bool autoRemove_ = false;
    // Emission counts particles due since the start, not a running fraction, so that a rate
    // over a duration gives the same whole count whatever the frame times were.
    double elapsed_ = 0;
    long long emitted_ = 0;
};

}  // namespace engine
