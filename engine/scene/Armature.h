#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/scene/ArmatureAnimation.h"
#include "engine/scene/ArmatureData.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

/// A skeletal animation made from a registered armature description. Each bone is a plain
/// joint node (its pose: position, rotation, scale in its parent bone's space) holding the bone's
/// picture as a Sprite anchored at the bone's pivot; child bones are children of their parent's
/// joint, so a joint's node-to-world transform is the bone's world transform. The skeleton's
/// origin sits on the armature's position: the armature keeps its content size on the box of the
/// bones' pictures and its anchor point on the origin within that box (anchors set from outside
/// are replaced). Opacity cascades to the bones. The animation ticks only while the armature runs.
class Armature : public Node {
public:
    /// The armature registered under `name` in the director's ArmatureDataManager, in its rest
    /// pose; null with a log line when no armature has that name.
    static Armature* create(const std::string& name);
    using Node::init;
    bool init(const std::string& name);
    ~Armature() override;

    /// The player of this armature's animations; lives as long as the armature.
    [[nodiscard]] ArmatureAnimation* getAnimation() const { return animation_.get(); }
    /// The description the armature was made from.
    [[nodiscard]] const ArmatureData& getArmatureData() const { return *data_; }
    [[nodiscard]] std::size_t getBoneCount() const { return bones_.size(); }
    /// The joint node of a bone; null for an unknown name.
    [[nodiscard]] Node* getBone(const std::string& boneName) const;
    /// The picture of a bone; null for an unknown name, a bare joint or a picture that did not load.
    [[nodiscard]] Sprite* getBonePicture(const std::string& boneName) const;
    /// The pose shown now, one per bone in the description's order.
    [[nodiscard]] const std::vector<BonePose>& getPose() const { return pose_; }
    /// Shows `pose` (one per bone, in the description's order) and refits the content size.
    void applyPose(const std::vector<BonePose>& pose);

    void onEnter() override;
    void onExit() override;
    /// Advances the animation; dt in seconds.
    void update(float dt) override;

    Armature() = default;

private:
    struct Bone {
        RefPtr<Node> joint;
        RefPtr<Sprite> picture;
    };

    void buildBones();
    void fitContent();

    std::shared_ptr<const ArmatureData> data_;
    RefPtr<Node> skeleton_;
    std::vector<Bone> bones_;
    std::vector<BonePose> pose_;
    std::unique_ptr<ArmatureAnimation> animation_;
};

}  // namespace engine
