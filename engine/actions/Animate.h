#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/RefPtr.h"
#include "engine/render/Animation.h"
#include "engine/render/SpriteFrame.h"

namespace engine {

class Sprite;

/// Plays a frame animation on a sprite: frame i shows from i × delay until the next one, the
/// last stays to the end. With the animation's restore flag the sprite gets its former picture
/// back when the action stops (finished or removed). Targets that are not sprites are left alone.
class Animate : public ActionInterval {
public:
    /// Null for a null animation.
    static Animate* create(Animation* animation);
    /// Second construction step, called by create.
    bool init(Animation* animation);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] const char* getKind() const override { return "Animate"; }
    [[nodiscard]] Animation* getAnimation() const { return animation_.get(); }
    /// Index of the frame shown now; -1 before the first.
    [[nodiscard]] int getCurrentFrameIndex() const { return current_; }

private:
    RefPtr<Animation> animation_;
    Sprite* sprite_ = nullptr;
    RefPtr<SpriteFrame> original_;
    int current_ = -1;
};

}  // namespace engine
