#pragma once

#include <new>
#include <utility>

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Something a node does over time. The action manager starts it on a target, steps it once a
/// frame with the frame's delta and stops it when it is done or removed.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    /// Binds the action to `target`; the action must not touch any other node.
    virtual void startWithTarget(Node* target) {
        target_ = target;
        ++runs_;
    }
    /// Unbinds the action; called once, when it ends or is removed. Null target from then on.
    virtual void stop() {
        target_ = nullptr;
        ++runs_;
    }
    /// Advances by `dt` seconds.
    virtual void step(float dt) = 0;
    [[nodiscard]] virtual bool isDone() const { return true; }
    /// The class name, for dumps of running actions ("RotateBy", "Sequence", ...).
    [[nodiscard]] virtual const char* getKind() const { return "Action"; }

    [[nodiscard]] Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int getTag() const { return tag_; }

protected:
    Action() = default;
    /// Changes on every start and stop. Wrappers read it before calling into an inner action
    /// (which may run user code) and compare afterwards with stillActive.
    [[nodiscard]] unsigned runId() const { return runs_; }
    /// True while the run `run` (a runId) is current and its target is on the stage: neither stopped,
    /// restarted, nor removed from the scene meanwhile.
    [[nodiscard]] bool stillActive(unsigned run) const;

private:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
    unsigned runs_ = 0;
};

/// Factory helper for actions: new, init, then autorelease; null (and the object destroyed) if
/// init fails.
template <typename T, typename... Args>
T* createAction(Args&&... args) {
    T* action = new (std::nothrow) T();
    if (action && action->init(std::forward<Args>(args)...)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

}  // namespace engine
