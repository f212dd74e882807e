#pragma once

#include <cstddef>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Node;

/// Runs the actions of every node. Actions of a node tick only while the node is running and its
/// actions are not paused. Stopping or adding actions from inside an action's step is safe.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();

    /// Retains `action` and starts it on `target`.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    [[nodiscard]] Action* getActionByTag(int tag, const Node* target) const;
    [[nodiscard]] std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    /// The running actions of `target`, in order of starting.
    [[nodiscard]] std::vector<Action*> getActionsOfTarget(const Node* target) const;
    /// Holds the target's actions, those started later included, until resumeTarget or until
    /// all its actions are removed.
    void pauseTarget(Node* target);
    void resumeTarget(const Node* target);

    /// One frame of `dt` seconds.
    void update(float dt);

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<RefPtr<Action>> actions;
        bool paused = false;
    };

    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    void compact();

    std::vector<Entry> entries_;
    int updating_ = 0;
};

}  // namespace engine
