/*
 * Computes bone poses from a skeleton description by interpolating between key frames. poseAt goes
 * through the bones in order and samples each one's key-frame list, falling back to the rest pose
 * where there is none. The functions change no state, so armatures can share one description.
 * Key-frame lists must already be sorted by frame.
 */
#include "engine/scene/ArmatureData.h"

#include <algorithm>

namespace engine {

namespace {

float mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

BonePose lerp(const BonePose& from, const BonePose& to, float t) {
    BonePose p;
    p.position = Vec2(mix(from.position.x, to.position.x, t), mix(from.position.y, to.position.y, t));
    // Angles are blended as plain numbers, not along the shorter arc: halfway from 350 to 10 is
    // 180.
    p.rotation = mix(from.rotation, to.rotation, t);
    p.scaleX = mix(from.scaleX, to.scaleX, t);
    p.scaleY = mix(from.scaleY, to.scaleY, t);
    p.opacity = mix(from.opacity, to.opacity, t);
    return p;
}

BonePose sampleKeyframes(const std::vector<BoneKeyframe>& keys, float frame, const BonePose& rest) {
    if (keys.empty()) return rest;
    // upper_bound makes the later of two key frames on the same frame win: a deliberate jump.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](float f, const BoneKeyframe& k) { return f < k.frame; });
    if (next == keys.begin()) return keys.front().pose;
    if (next == keys.end()) return keys.back().pose;
    const BoneKeyframe& before = *(next - 1);
    // Above zero, because next lies strictly after frame and before does not. With keys at 0, 10,
    // 10 and 20, frame 10 falls between the second 10 and 20 with a factor of 0, giving that
    // second key's pose exactly.
    const float span = next->frame - before.frame;
    return lerp(before.pose, next->pose, (frame - before.frame) / span);
}

int ArmatureData::boneIndex(const std::string& boneName) const {
    // A linear search in which the first match wins.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == boneName) return static_cast<int>(i);
    }
    return -1;
}

int ArmatureData::animationIndex(const std::string& animationName) const {
    for (std::size_t i = 0; i < animations.size(); ++i) {
        if (animations[i].name == animationName) return static_cast<int>(i);
    }
    return -1;
}

std::vector<BonePose> ArmatureData::poseAt(std::size_t animation, float frame) const {
    // at() throws std::out_of_range for a bad animation index.
    const AnimationData& anim = animations.at(animation);
    std::vector<BonePose> poses;
    poses.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // A bone beyond the end of the key-frame lists gets its rest pose, so the result has one
        // entry per bone either way.
        poses.push_back(i < anim.keyframes.size() ? sampleKeyframes(anim.keyframes[i], frame, bones[i].rest)
                                                  : bones[i].rest);
    }
    return poses;
}

std::vector<BonePose> ArmatureData::restPose() const {
    std::vector<BonePose> poses;
    poses.reserve(bones.size());
    for (const BoneData& bone : bones) poses.push_back(bone.rest);
    return poses;
}

}  // namespace engine
