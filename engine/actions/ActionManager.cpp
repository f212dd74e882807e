/*
 * Keeps one entry per target, with its retained actions and a pause flag, and steps them once per
 * update. Starting, stepping or stopping an action may call back into the manager, so an action
 * leaves its list before it is stopped and a local reference keeps it alive meanwhile. Entries are
 * erased only in compact, which waits until no update is running.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::find(const Node* target) {
    for (auto& e : entries_) {
        if (e.target == target) return &e;
    }
    return nullptr;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
    for (const auto& e : entries_) {
        if (e.target == target) return &e;
    }
    return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* entry = find(target);
    if (!entry) {
        // `paused` counts only for a new entry; an existing one keeps the flag it has.
        entries_.push_back(Entry{target, {}, paused});
        entry = &entries_.back();
    }
    RefPtr<Action> keep(action);
    entry->actions.push_back(keep);
    // Comes last because starting may add entries, which can move the vector's storage and leave
    // `entry` dangling.
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& e : entries_) {
        auto it = std::find(e.actions.begin(), e.actions.end(), action);
        if (it == e.actions.end()) continue;
        // Erasing may drop the list's last reference, so this one carries the action through stop.
        RefPtr<Action> keep = *it;
        e.actions.erase(it);
        keep->stop();
        break;
    }
    compact();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    Entry* e = find(target);
    if (!e) return;
    // Takes the first match in starting order; later actions with the same tag keep running.
    auto it = std::find_if(e->actions.begin(), e->actions.end(),
                           [tag](const RefPtr<Action>& a) { return a->getTag() == tag; });
    if (it != e->actions.end()) removeAction(it->get());
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Entry* e = find(target);
    if (!e) return;
    std::vector<RefPtr<Action>> removed;
    removed.swap(e->actions);
    // Stopping everything also ends a pause: actions started afterwards run, and a destroyed
    // node leaves no paused entry behind for the next node at its address.
    e->paused = false;
    for (auto& a : removed) a->stop();
    compact();
}

void ActionManager::removeAllActions() {
    // Every list is emptied before the first stop, so an action started from within a stop
    // survives this call. Pause flags stay as they are, unlike in removeAllActionsFromTarget, so
    // paused entries remain.
    std::vector<RefPtr<Action>> removed;
    for (auto& e : entries_) {
        for (auto& a : e.actions) removed.push_back(a);
        e.actions.clear();
    }
    for (auto& a : removed) a->stop();
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Entry* e = find(target);
    if (!e) return nullptr;
    for (const auto& a : e->actions) {
        if (a->getTag() == tag) return a.get();
    }
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* e = find(target);
    return e ? e->actions.size() : 0;
}

std::vector<Action*> ActionManager::getActionsOfTarget(const Node* target) const {
    std::vector<Action*> result;
    if (const Entry* e = find(target)) {
        for (const auto& a : e->actions) result.push_back(a.get());
    }
    return result;
}

void ActionManager::pauseTarget(Node* target) {
    if (!target) return;
    // An entry without actions keeps the pause for actions started later.
    Entry* e = find(target);
    if (!e) {
        entries_.push_back(Entry{target, {}, true});
        return;
    }
    e->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

void ActionManager::compact() {
    // During an update, emptied entries stay in place until the outermost update ends and calls
    // this again.
    if (updating_ > 0) return;
    // A paused entry is kept even when empty, since it is the only record of the pause.
    std::erase_if(entries_, [](const Entry& e) { return e.actions.empty() && !e.paused; });
}

void ActionManager::update(float dt) {
    ++updating_;
    // Steps may stop actions, start new ones or destroy nodes: work on retained copies and
    // look every entry up again after each step.
    std::vector<RefPtr<Node>> targets;
    // The targets are fixed here, so a node that gets its first action during this pass waits for
    // the next update.
    for (const auto& e : entries_) {
        if (!e.paused && !e.actions.empty() && e.target->isRunning()) targets.emplace_back(e.target);
    }
    for (auto& target : targets) {
        Entry* entry = find(target.get());
        if (!entry) continue;
        std::vector<RefPtr<Action>> actions = entry->actions;
        for (auto& action : actions) {
            entry = find(target.get());
            // A pause or leaving the stage concerns the whole target, so its remaining actions are
            // dropped for this frame; a single removed action, below, is merely skipped.
            if (!entry || entry->paused || !target->isRunning()) break;
            if (std::find(entry->actions.begin(), entry->actions.end(), action) == entry->actions.end()) continue;
            action->step(dt);
            if (!action->isDone()) continue;
            entry = find(target.get());
            if (!entry) break;
            auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
            // The action is gone from the list if its own step removed it; stop has then already
            // run and must not run twice.
            if (it != entry->actions.end()) {
                entry->actions.erase(it);
                action->stop();
            }
        }
    }
    --updating_;
    compact();
    // `targets` releases here, outside the loop, so a node dying now finds a settled list.
}

}  // namespace engine
