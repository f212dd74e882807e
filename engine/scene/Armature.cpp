/*
 * Builds a tree of joint nodes and sprites from a shared skeleton description and moves it to
 * whatever pose it is given. Creation looks up the description, builds the bones, makes the player
 * and shows the rest pose, in that order. From then on each tick goes to the player, which
 * computes a pose and hands it back to applyPose, and that refits the content rectangle around the
 * pictures. Bones, poses and the description share one order, so an index means the same bone in
 * all three.
 */
#include "engine/scene/Armature.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/scene/ArmatureDataManager.h"

namespace engine {

namespace {

// Clamping comes before rounding so that the cast cannot wrap: 127.5 gives 128 and 300 gives 255.
std::uint8_t toOpacity(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f))); }

}  // namespace

Armature* Armature::create(const std::string& name) { return createNode<Armature>(name); }

Armature::~Armature() = default;

bool Armature::init(const std::string& name) {
    if (!Node::init()) return false;
    data_ = Director::getInstance()->getArmatureDataManager().getArmatureData(name);
    if (!data_) {
        warn("Armature: no armature named '%s' is registered", name.c_str());
        return false;
    }
    setName(name);
    setCascadeOpacityEnabled(true);
    buildBones();
    animation_ = std::make_unique<ArmatureAnimation>(*this);
    // Needs the bones to exist already. It also fills pose_, which the first play call copies as
    // the start of its blend.
    applyPose(data_->restPose());
    return true;
}

void Armature::buildBones() {
    skeleton_ = Node::create();
    skeleton_->setCascadeOpacityEnabled(true);
    addChild(skeleton_.get());
    bones_.reserve(data_->bones.size());
    for (const BoneData& data : data_->bones) {
        Bone bone;
        bone.joint = Node::create();
        bone.joint->setName(data.name);
        bone.joint->setCascadeOpacityEnabled(true);
        // The parent's joint is already in bones_ because a parent's index is below its child's. A
        // bone with parent 2 hangs under bones_[2], one with -1 under the skeleton node.
        Node* parent = data.parent < 0 ? skeleton_.get() : bones_[static_cast<std::size_t>(data.parent)].joint.get();
        parent->addChild(bone.joint.get(), data.z);
        if (!data.picture.empty()) {
            // A picture that does not load leaves a bare joint; the texture cache has logged why.
            bone.picture = Sprite::create(data.picture);
            if (bone.picture) {
                bone.picture->setAnchorPoint(data.pivot);
                bone.joint->addChild(bone.picture.get(), 0);
            }
        }
        bones_.push_back(std::move(bone));
    }
}

Node* Armature::getBone(const std::string& boneName) const {
    // The description's index is used directly on bones_, which buildBones fills with one entry
    // per bone in the same order, bare joints included.
    const int i = data_->boneIndex(boneName);
    return i < 0 ? nullptr : bones_[static_cast<std::size_t>(i)].joint.get();
}

Sprite* Armature::getBonePicture(const std::string& boneName) const {
    const int i = data_->boneIndex(boneName);
    return i < 0 ? nullptr : bones_[static_cast<std::size_t>(i)].picture.get();
}

void Armature::applyPose(const std::vector<BonePose>& pose) {
    // A pose list shorter than the skeleton moves just the first bones and leaves the others as
    // they are; extra entries are ignored. The stored pose is cut to the same length.
    const std::size_t n = std::min(pose.size(), bones_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const BonePose& p = pose[i];
        Bone& bone = bones_[i];
        bone.joint->setPosition(p.position);
        bone.joint->setRotation(p.rotation);
        bone.joint->setScale(p.scaleX, p.scaleY);
        // Set on the picture and not on the joint: joints cascade their opacity, so setting it
        // there would fade the child bones as well.
        if (bone.picture) bone.picture->setOpacity(toOpacity(p.opacity));
    }
    pose_.assign(pose.begin(), pose.begin() + static_cast<std::ptrdiff_t>(n));
    fitContent();
}

// Node's bounding box is the content rectangle, so the content is made to cover the pictures:
// the skeleton moves by minus the box's corner and the anchor marks the skeleton origin.
void Armature::fitContent() {
    bool any = false;
    Rect box;
    for (const Bone& bone : bones_) {
        if (!bone.picture) continue;
        AffineTransform toSkeleton = bone.picture->getNodeToParentTransform();
        // Climbs from the joint towards the skeleton and stops below it. The skeleton's own
        // offset, set by the previous fit, stays out of the box, so repeated fits do not add up.
        for (const Node* n = bone.joint.get(); n && n != skeleton_.get(); n = n->getParent()) {
            toSkeleton = n->getNodeToParentTransform().after(toSkeleton);
        }
        const Size size = bone.picture->getContentSize();
        const Rect r = toSkeleton.apply(Rect(0, 0, size.width, size.height));
        box = any ? box.unionWith(r) : r;
        any = true;
    }
    // A 40 by 20 picture centred on the origin gives a box with its corner at (-20, -10); the
    // skeleton moves to (20, 10) and the anchor becomes (0.5, 0.5). A side without length uses 0,
    // which avoids dividing by zero.
    const float ox = box.size.width > 0 ? box.origin.x : 0;
    const float oy = box.size.height > 0 ? box.origin.y : 0;
    skeleton_->setPosition(Vec2(-ox, -oy));
    setContentSize(box.size);
    Node::setAnchorPoint(Vec2(box.size.width > 0 ? -ox / box.size.width : 0,
                              box.size.height > 0 ? -oy / box.size.height : 0));
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    // Undoes onEnter in reverse order. The player's state is untouched, so an armature that enters
    // again goes on from the frame it had reached.
    unscheduleUpdate();
    Node::onExit();
}

void Armature::update(float dt) {
    // A movement callback may remove the armature from its parent; keep it alive until done.
    RefPtr<Armature> keep(this);
    animation_->update(dt);
}

}  // namespace engine
