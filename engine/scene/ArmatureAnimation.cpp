/*
 * Turns elapsed time into a frame position and shows the matching pose on the armature. A play
 * call records the current pose and resets the state; each update then spends its frames on the
 * blend first and on the animation after that. Events are collected during the update and fired at
 * its very end, when state and pose are settled, because a callback may start another animation. A
 * generation counter tells the firing loop that this has happened.
 */
#include "engine/scene/ArmatureAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Logger.h"
#include "engine/scene/Armature.h"

namespace engine {

namespace {

// Has static lifetime because getCurrentMovementID returns a reference, which must stay valid when
// nothing has been played.
const std::string kNone;

}  // namespace

ArmatureAnimation::ArmatureAnimation(Armature& armature) : armature_(armature) {}

void ArmatureAnimation::playWithIndex(int index, int transitionFrames, int loop) {
    const auto& animations = armature_.getArmatureData().animations;
    if (index < 0 || static_cast<std::size_t>(index) >= animations.size()) {
        warn("ArmatureAnimation: armature '%s' has no animation %d", armature_.getArmatureData().name.c_str(), index);
        return;
    }
    start(index, transitionFrames, loop);
}

void ArmatureAnimation::play(const std::string& name, int transitionFrames, int loop) {
    const int index = armature_.getArmatureData().animationIndex(name);
    if (index < 0) {
        warn("ArmatureAnimation: armature '%s' has no animation '%s'", armature_.getArmatureData().name.c_str(),
             name.c_str());
        return;
    }
    start(index, transitionFrames, loop);
}

void ArmatureAnimation::start(int index, int transitionFrames, int loop) {
    current_ = index;
    const AnimationData& anim = *animation();
    // Tells a fire loop that is still running further up the stack that its remaining events
    // belong to a replaced animation.
    ++generation_;
    playing_ = true;
    paused_ = false;
    startPending_ = true;
    // Just kDefault picks the animation's own setting; another negative value, such as -2, means
    // no looping here and a blend of 0 frames below.
    loop_ = loop == kDefault ? anim.loop : loop > 0;
    frame_ = 0;
    blendFrames_ = transitionFrames == kDefault ? anim.transition : static_cast<float>(std::max(transitionFrames, 0));
    blendElapsed_ = 0;
    blendFrom_ = armature_.getPose();
    // With a blend this shows the recorded pose again, since the blend factor is 0; without one
    // the first frame appears at once, before the next tick.
    showPose();
}

// Pausing has no effect unless something is playing, so a stopped or completed animation does not
// report itself as paused.
void ArmatureAnimation::pause() { paused_ = playing_; }

void ArmatureAnimation::resume() { paused_ = false; }

void ArmatureAnimation::stop() {
    // current_ is kept, so the name and index of the last animation can still be asked for.
    playing_ = false;
    paused_ = false;
    startPending_ = false;
}

const std::string& ArmatureAnimation::getCurrentMovementID() const {
    const AnimationData* anim = animation();
    return anim ? anim->name : kNone;
}

std::size_t ArmatureAnimation::getMovementCount() const { return armature_.getArmatureData().animations.size(); }

const AnimationData* ArmatureAnimation::animation() const {
    if (current_ < 0) return nullptr;
    return &armature_.getArmatureData().animations[static_cast<std::size_t>(current_)];
}

void ArmatureAnimation::update(float dt) {
    if (!isPlaying()) return;
    const AnimationData& anim = *animation();
    float frames = dt * anim.frameRate * speedScale_;
    // A negative speed scale or time step holds the animation in place instead of running it
    // backwards.
    if (frames < 0) frames = 0;
    std::vector<MovementEventType> events;

    if (blendElapsed_ < blendFrames_) {
        blendElapsed_ += frames;
        if (blendElapsed_ < blendFrames_) {
            showPose();
            return;
        }
        // What the tick had left after the blend goes to the animation itself.
        frames = blendElapsed_ - blendFrames_;
    }
    if (startPending_) {
        startPending_ = false;
        events.push_back(MovementEventType::Start);
    }

    frame_ += frames;
    if (frame_ >= anim.duration) {
        if (loop_ && anim.duration > 0) {
            // Keeps the overshoot so that the loop stays in time: frame 95 of a 30-frame animation
            // becomes 5. One event is sent for the tick, even when it covered several rounds.
            frame_ = std::fmod(frame_, anim.duration);
            events.push_back(MovementEventType::LoopComplete);
        } else if (!loop_) {
            frame_ = anim.duration;
            playing_ = false;
            events.push_back(MovementEventType::Complete);
        } else {
            // A looping animation of no length shows its one pose for ever.
            frame_ = 0;
        }
    }
    showPose();
    fire(events);
}

void ArmatureAnimation::showPose() {
    const AnimationData* anim = animation();
    if (!anim) return;
    const auto& data = armature_.getArmatureData();
    std::vector<BonePose> target = data.poseAt(static_cast<std::size_t>(current_), frame_);
    // The size check guards the indexing below; when the recorded pose has another number of
    // bones, the target is shown unblended. At 2.5 of 10 blend frames the factor is 0.25.
    if (blendElapsed_ < blendFrames_ && blendFrom_.size() == target.size()) {
        const float t = blendElapsed_ / blendFrames_;
        for (std::size_t i = 0; i < target.size(); ++i) target[i] = lerp(blendFrom_[i], target[i], t);
    }
    armature_.applyPose(target);
}

void ArmatureAnimation::fire(const std::vector<MovementEventType>& events) {
    if (!callback_) return;
    const unsigned generation = generation_;
    const std::string name = getCurrentMovementID();
    for (MovementEventType event : events) {
        // A copy: the callback may replace itself.
        MovementCallback callback = callback_;
        if (!callback) return;
        callback(&armature_, event, name);
        // When a Start callback plays something else, a Complete queued in the same tick is
        // dropped, as it would describe the old animation.
        if (generation != generation_) return;
    }
}

}  // namespace engine
