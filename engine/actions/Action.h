#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

/// Something a node does over time. The action manager starts it on a target, steps it once a
/// frame with the frame's delta and stops it when it is done or removed.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    /// Binds the action to `target`; the action must not touch any other node.
    virtual void startWithTarget(Node* target) { target_ = target; }
    /// Unbinds the action; called once, when it ends or is removed.
    virtual void stop() { target_ = nullptr; }
    /// Advances by `dt` seconds.
    virtual void step(float dt) = 0;
    [[nodiscard]] virtual bool isDone() const { return true; }

    [[nodiscard]] Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    [[nodiscard]] int getTag() const { return tag_; }

protected:
    Action() = default;

private:
    Node* target_ = nullptr;
    int tag_ = kInvalidTag;
};

/// An action with a length in seconds.
class FiniteTimeAction : public Action {
public:
    /// Seconds.
    [[nodiscard]] float getDuration() const { return duration_; }
    void setDuration(float seconds) { duration_ = seconds; }

protected:
    float duration_ = 0;
};

/// An action spread over its duration: each step maps the elapsed time to t in [0, 1] and
/// calls update(t). A zero duration completes on the first step.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return elapsed_ >= duration_; }
    /// Applies the state at fraction `t` of the duration.
    virtual void update(float t) = 0;
    /// Seconds since the start.
    [[nodiscard]] float getElapsed() const { return elapsed_; }

protected:
    bool initWithDuration(float seconds);

private:
    float elapsed_ = 0;
};

/// An action that completes in a single step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    [[nodiscard]] bool isDone() const override { return done_; }
    /// Does the action's one thing.
    virtual void execute() = 0;

private:
    bool done_ = false;
};

}  // namespace engine
