#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/ArmatureData.h"

namespace engine {

class Armature;

/// What happened to an armature's animation.
enum class MovementEventType {
    /// The animation began (after its blend-in), on the first tick after it was played.
    Start,
    /// A non-looping animation reached its last frame and stopped there.
    Complete,
    /// A looping animation passed its last frame and started over.
    LoopComplete,
};

/// Plays the animations of one armature, advancing on the armature's per-frame update. Time is
/// counted in the animation's frames: dt seconds move it dt × frameRate × speed scale frames.
class ArmatureAnimation {
public:
    /// armature, event, name of the animation.
    using MovementCallback = std::function<void(Armature*, MovementEventType, const std::string&)>;
    /// Stands for the animation's own value in the play calls.
    static constexpr int kDefault = -1;

    explicit ArmatureAnimation(Armature& armature);
    ArmatureAnimation(const ArmatureAnimation&) = delete;
    ArmatureAnimation& operator=(const ArmatureAnimation&) = delete;

    /// Plays animation `index` (from 0) from its first frame, blending from the current pose over
    /// `transitionFrames` frames of it, looping when `loop` is above 0 and not when it is 0;
    /// kDefault takes the animation's own "transition" and "loop". An index out of range logs
    /// and changes nothing.
    void playWithIndex(int index, int transitionFrames = kDefault, int loop = kDefault);
    /// As playWithIndex, by the animation's name.
    void play(const std::string& name, int transitionFrames = kDefault, int loop = kDefault);
    /// Holds the animation where it is; resume goes on from there.
    void pause();
    void resume();
    /// Ends the animation where it is, firing nothing; the pose stays.
    void stop();
    /// True while an animation advances: played, not paused, stopped or complete.
    [[nodiscard]] bool isPlaying() const { return playing_ && !paused_; }
    [[nodiscard]] bool isPaused() const { return paused_; }
    /// Name of the animation played last; empty before the first.
    [[nodiscard]] const std::string& getCurrentMovementID() const;
    /// Index of the animation played last; -1 before the first.
    [[nodiscard]] int getCurrentMovementIndex() const { return current_; }
    /// Frames since the animation began (0 during its blend-in), within 0 to its duration.
    [[nodiscard]] float getCurrentFrame() const { return frame_; }
    /// Whether the current animation starts over at its end.
    [[nodiscard]] bool isLooping() const { return loop_; }
    /// Number of animations in the armature's description.
    [[nodiscard]] std::size_t getMovementCount() const;
    /// Multiplies the frame rate; usually 1, 2 plays twice as fast.
    void setSpeedScale(float scale) { speedScale_ = scale; }
    [[nodiscard]] float getSpeedScale() const { return speedScale_; }
    /// Called for every movement event, after the pose of that tick is shown. The callback may
    /// play another animation or remove the armature.
    void setMovementEventCallFunc(MovementCallback callback) { callback_ = std::move(callback); }

    /// Advances by `dt` seconds; the armature calls it every frame while it is running.
    void update(float dt);

private:
    void start(int index, int transitionFrames, int loop);
    [[nodiscard]] const AnimationData* animation() const;
    void showPose();
    void fire(const std::vector<MovementEventType>& events);

    Armature& armature_;
    MovementCallback callback_;
    int current_ = -1;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    bool startPending_ = false;
    float frame_ = 0;
    float speedScale_ = 1;
    // Blend-in: from the pose at the time of play to the animation's first frame.
    std::vector<BonePose> blendFrom_;
    float blendFrames_ = 0;
    float blendElapsed_ = 0;
    // Bumped by every play, so that events of an animation replaced inside a callback are dropped.
    unsigned generation_ = 0;
};

}  // namespace engine
