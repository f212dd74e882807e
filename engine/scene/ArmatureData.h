#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

/// Local transform of a bone, in its parent bone's space (the armature's skeleton space for a
/// root bone).
struct BonePose {
    /// Design units.
    Vec2 position;
    /// Degrees, clockwise.
    float rotation = 0;
    float scaleX = 1;
    float scaleY = 1;
    /// 0–255, applied to the bone's own picture only.
    float opacity = 255;
};

/// Straight-line blend of every field: `t` 0 gives `from`, 1 gives `to`.
[[nodiscard]] BonePose lerp(const BonePose& from, const BonePose& to, float t);

/// One bone of a skeleton.
struct BoneData {
    std::string name;
    /// Index in ArmatureData::bones, always below the bone's own; -1 for a root bone.
    int parent = -1;
    /// Picture file, resolved against the description's folder; empty for a bare joint.
    std::string picture;
    /// Point of the picture on the bone's origin, as a fraction of its size: (0.5, 0.5) centres it.
    Vec2 pivot{0.5f, 0.5f};
    /// Draw order among the bones of one parent; the parent's own picture is at 0.
    int z = 0;
    BonePose rest;
};

/// A bone's pose at one frame of an animation.
struct BoneKeyframe {
    /// Frames from the start of the animation.
    float frame = 0;
    BonePose pose;
};

/// One animation of an armature.
struct AnimationData {
    std::string name;
    /// Length in frames; the animation lasts duration / frameRate seconds.
    float duration = 0;
    /// Frames per second.
    float frameRate = 60;
    /// Whether the animation starts over after its last frame when played with the default looping.
    bool loop = true;
    /// Frames spent blending from the previous pose when played with the default transition.
    float transition = 0;
    /// One list per bone, in the order of ArmatureData::bones, sorted by frame; empty for a bone
    /// that stays in its rest pose.
    std::vector<std::vector<BoneKeyframe>> keyframes;
};

/// Pose at `frame` of a sorted key-frame list: linear between the key frames around it, the
/// first one held before it and the last one after it; `rest` when the list is empty.
[[nodiscard]] BonePose sampleKeyframes(const std::vector<BoneKeyframe>& keys, float frame, const BonePose& rest);

/// One skeleton with its animations, as read from an armature description file.
struct ArmatureData {
    std::string name;
    /// Parents come before their children.
    std::vector<BoneData> bones;
    std::vector<AnimationData> animations;

    /// -1 when no bone has that name.
    [[nodiscard]] int boneIndex(const std::string& boneName) const;
    /// -1 when no animation has that name.
    [[nodiscard]] int animationIndex(const std::string& animationName) const;
    /// Every bone's pose at `frame` of animation `animation` (an index into `animations`).
    [[nodiscard]] std::vector<BonePose> poseAt(std::size_t animation, float frame) const;
    /// Every bone in its rest pose.
    [[nodiscard]] std::vector<BonePose> restPose() const;
};

}  // namespace engine
