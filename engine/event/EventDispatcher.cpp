/*
 * Keeps one list of registrations and delivers touches and named events to its listeners
 * synchronously. A touch-began ranks the live touch listeners afresh, asks them in turn and
 * records those that claim; the later phases of that touch go to the recorded claimers alone.
 * Callbacks may add or remove listeners in the middle of a delivery, so a removal only marks its
 * entry, and the list is compacted when no dispatch is in flight. Deliveries run over local lists
 * that hold references, which keeps a listener alive while its callback runs.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

using OrderMap = std::unordered_map<const Node*, int>;

// Numbers the nodes of interest in the order Node::visit draws them; `next` counts every node.
void numberInDrawOrder(Node* node, OrderMap& order, int& next) {
    const std::vector<Node*>& children = node->getChildren();
    std::size_t i = 0;
    // Children below z 0 are drawn before their parent, so they take the lower numbers. The loop
    // stops at the first child that is not negative and so relies on children sorted by z. A
    // parent with children at z -1, 0 and 2 gives them 0, 2 and 3 and takes 1 itself.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) numberInDrawOrder(children[i], order, next);
    if (auto it = order.find(node); it != order.end()) it->second = next;
    ++next;
    for (; i < children.size(); ++i) numberInDrawOrder(children[i], order, next);
}

// Sort key of one touch listener; `arrival` is its index in the registration list.
struct Ranked {
    int group = 0;  // 0: fixed below 0, 1: scene graph, 2: fixed from 0 up
    int key = 0;    // ascending within the group
    std::size_t arrival = 0;
};

// Arrival differs for each entry, so no two compare equal and the result does not depend on
// std::sort being unstable. Fixed priorities -5 and 3 with nodes drawn as 2 and 7 are asked in the
// order -5, node 7, node 2, 3.
bool askedBefore(const Ranked& a, const Ranked& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.key != b.key) return a.key < b.key;
    // Several listeners on one node: the latest registered is asked first.
    return a.group == 1 ? a.arrival > b.arrival : a.arrival < b.arrival;
}

}  // namespace

EventDispatcher::DispatchScope::DispatchScope(EventDispatcher& dispatcher) : dispatcher_(dispatcher) {
    // A counter and not a flag, because a callback may dispatch again; only the outermost scope
    // brings it back to 0 and compacts.
    ++dispatcher_.dispatching_;
}

EventDispatcher::DispatchScope::~DispatchScope() {
    if (--dispatcher_.dispatching_ == 0) dispatcher_.compact();
}

EventDispatcher::~EventDispatcher() {
    // Releasing a listener may destroy a node its callbacks held, and that node calls back in
    // here; the members are emptied first so those calls find nothing to do.
    std::vector<Registration> registrations = std::move(registrations_);
    registrations_.clear();
    std::vector<ActiveTouch> touches = std::move(touches_);
    touches_.clear();
    // A listener that someone else still holds must read as unregistered, or it could not be added
    // to a dispatcher again.
    for (Registration& r : registrations) r.listener->setRegistered(false);
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!node) {
        warn("EventDispatcher: scene-graph listener without a node ignored");
        return;
    }
    addRegistration(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    addRegistration(listener, nullptr, priority);
}

// Common path of the three add calls. Entries are appended, so list order is registration order,
// and a dispatch already running does not see the new entry because it works on its own list.
void EventDispatcher::addRegistration(EventListener* listener, Node* node, int fixedPriority) {
    if (!listener) {
        warn("EventDispatcher: null listener ignored");
        return;
    }
    if (listener->isRegistered()) {
        warn("EventDispatcher: listener added twice; the second time is ignored");
        return;
    }
    listener->setRegistered(true);
    registrations_.push_back(Registration{RefPtr<EventListener>(listener), node, fixedPriority, false});
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // The fixed priority has no effect on custom events, which go out in registration order. If
    // create gave null, this call warns and the caller gets the null back.
    addRegistration(listener, nullptr, 0);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    for (Registration& r : registrations_) {
        // A listener removed and added again within one dispatch has two entries until compaction;
        // the marked one is passed over.
        if (!r.removed && r.listener == listener) {
            r.removed = true;
            r.listener->setRegistered(false);
        }
    }
    // May release the last reference, so `listener` must not be used after this.
    if (dispatching_ == 0) compact();
}

void EventDispatcher::removeEventListenersForTarget(const Node* node) {
    if (!node) return;
    bool any = false;
    for (Registration& r : registrations_) {
        if (!r.removed && r.node == node) {
            r.removed = true;
            r.listener->setRegistered(false);
            any = true;
        }
    }
    // A node that had no listeners does not cost a compaction pass.
    if (any && dispatching_ == 0) compact();
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    for (Registration& r : registrations_) {
        auto* custom = dynamic_cast<EventListenerCustom*>(r.listener.get());
        if (!r.removed && custom && custom->getEventName() == eventName) {
            r.removed = true;
            r.listener->setRegistered(false);
        }
    }
    if (dispatching_ == 0) compact();
}

// Recorded touches stay in touches_, but canReceive turns their claimers away while these are
// unregistered.
void EventDispatcher::removeAllEventListeners() {
    for (Registration& r : registrations_) {
        r.removed = true;
        r.listener->setRegistered(false);
    }
    if (dispatching_ == 0) compact();
}

std::size_t EventDispatcher::listenerCount() const {
    // Entries marked during a dispatch are still in the list, so its size would count too many.
    return static_cast<std::size_t>(
        std::count_if(registrations_.begin(), registrations_.end(), [](const Registration& r) { return !r.removed; }));
}

void EventDispatcher::compact() {
    // The dropped listeners are released only once the list is whole again: a release may
    // destroy a node, whose destructor removes its own listeners through this dispatcher.
    std::vector<RefPtr<EventListener>> dropped;
    auto keep = registrations_.begin();
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
        if (it->removed) {
            dropped.push_back(std::move(it->listener));
        } else {
            // Survivors slide down in their old order, which the arrival ranks and custom events
            // depend on. With A, removed B and C, C moves into B's slot and the last slot is
            // erased. Before the first gap both iterators name the same entry, and moving it onto
            // itself is avoided.
            if (keep != it) *keep = std::move(*it);
            ++keep;
        }
    }
    registrations_.erase(keep, registrations_.end());
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // Collected before any callback runs, since a callback that registers a listener can
    // reallocate registrations_.
    std::vector<RefPtr<EventListenerCustom>> listeners;
    for (const Registration& r : registrations_) {
        auto* custom = dynamic_cast<EventListenerCustom*>(r.listener.get());
        if (!r.removed && custom && custom->getEventName() == eventName) listeners.emplace_back(custom);
    }
    if (listeners.empty()) return;
    DispatchScope scope(*this);
    EventCustom event(eventName, userData);
    for (const RefPtr<EventListenerCustom>& listener : listeners) {
        // Checked just before each call, because an earlier callback may have removed or disabled
        // this listener.
        if (!listener->isRegistered() || !listener->isEnabled()) continue;
        listener->invoke(&event);
        if (event.isStopped()) break;
    }
}

std::vector<EventDispatcher::TouchTarget> EventDispatcher::touchListenersInOrder() const {
    OrderMap order;
    for (const Registration& r : registrations_) {
        // -1 stands for not drawn; numbering overwrites it for nodes reached from the running
        // scene. Without a running scene all stay at -1 and only fixed-priority listeners are
        // asked.
        if (!r.removed && r.node) order.emplace(r.node, -1);
    }
    if (Scene* scene = Director::getInstance()->getRunningScene(); scene && !order.empty()) {
        int next = 0;
        numberInDrawOrder(scene, order, next);
    }

    std::vector<std::pair<Ranked, TouchTarget>> ranked;
    for (std::size_t i = 0; i < registrations_.size(); ++i) {
        const Registration& r = registrations_[i];
        auto* touch = dynamic_cast<EventListenerTouchOneByOne*>(r.listener.get());
        if (r.removed || !touch) continue;
        Ranked rank;
        rank.arrival = i;
        if (r.node) {
            int drawn = order[r.node];
            if (drawn < 0) continue;  // not in the running scene
            rank.group = 1;
            // Negated so that an ascending sort puts the node drawn last first: 7 becomes -7 and
            // comes before -2.
            rank.key = -drawn;
        } else {
            rank.group = r.fixedPriority < 0 ? 0 : 2;
            rank.key = r.fixedPriority;
        }
        ranked.emplace_back(rank, TouchTarget{RefPtr<EventListenerTouchOneByOne>(touch), r.node});
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const auto& a, const auto& b) { return askedBefore(a.first, b.first); });

    std::vector<TouchTarget> targets;
    targets.reserve(ranked.size());
    for (auto& entry : ranked) targets.push_back(std::move(entry.second));
    return targets;
}

// Asked again before each callback, since the previous one may have changed the answer. A
// fixed-priority listener has no node and needs no running scene.
bool EventDispatcher::canReceive(const TouchTarget& target) {
    const EventListenerTouchOneByOne& listener = *target.listener;
    if (!listener.isRegistered() || !listener.isEnabled()) return false;
    return !target.node || target.node->isRunning();
}

// Gives end() for an unknown id. The iterator dies when touches_ changes, so callers copy or move
// the entry out before running callbacks.
std::vector<EventDispatcher::ActiveTouch>::iterator EventDispatcher::findTouch(int id) {
    return std::find_if(touches_.begin(), touches_.end(), [id](const ActiveTouch& t) { return t.touch->getId() == id; });
}

void EventDispatcher::touchBegan(int id, Vec2 location) {
    if (findTouch(id) != touches_.end()) {
        warn("EventDispatcher: touch %d began twice; the first one is cancelled", id);
        touchCancelled(id, location);
    }
    DispatchScope scope(*this);
    std::vector<TouchTarget> targets = touchListenersInOrder();
    ActiveTouch active;
    active.touch = RefPtr<Touch>(new Touch());
    active.touch->release();  // the handle holds the only reference
    active.touch->begin(id, location);
    Event event(Event::Type::Touch);
    for (TouchTarget& target : targets) {
        if (!canReceive(target) || !target.listener->onTouchBegan) continue;
        // Called through a copy: the callback may replace itself.
        auto began = target.listener->onTouchBegan;
        // A listener that declines can still end the asking by stopping the event.
        if (!began(active.touch.get(), &event)) {
            if (event.isStopped()) break;
            continue;
        }
        // Read before the target is moved into the claimers, and after the callback, so a change
        // made there counts.
        bool swallow = target.listener->isSwallowTouches();
        active.claimers.push_back(std::move(target));
        // A claimer that neither swallows nor stops the event lets the next listeners claim too,
        // so one touch can have several claimers.
        if (swallow || event.isStopped()) break;
    }
    // An unclaimed touch is not recorded, and its later phases end at the failed lookup.
    if (!active.claimers.empty()) touches_.push_back(std::move(active));
}

void EventDispatcher::touchMoved(int id, Vec2 location) {
    auto it = findTouch(id);
    if (it == touches_.end()) return;
    // Copied: a callback may begin or end touches, which reshapes touches_.
    ActiveTouch active = *it;
    // The copy shares the Touch object with the stored entry, so the next move starts from this
    // location.
    active.touch->moveTo(location);
    DispatchScope scope(*this);
    Event event(Event::Type::Touch);
    for (const TouchTarget& target : active.claimers) {
        if (!canReceive(target) || !target.listener->onTouchMoved) continue;
        auto moved = target.listener->onTouchMoved;
        moved(active.touch.get(), &event);
        if (event.isStopped()) break;
    }
}

void EventDispatcher::touchEnded(int id, Vec2 location) { finishTouch(id, location, false); }

void EventDispatcher::touchCancelled(int id, Vec2 location) { finishTouch(id, location, true); }

void EventDispatcher::finishTouch(int id, Vec2 location, bool cancelled) {
    auto it = findTouch(id);
    if (it == touches_.end()) return;
    // Taken out of touches_ before the callbacks, so one of them may begin a new touch with the
    // same id.
    ActiveTouch active = std::move(*it);
    touches_.erase(it);
    // Moving to the same place would make the previous location equal the current one and lose the
    // last delta. After a move from x 0 to x 10, an end at x 10 still reports a delta of 10.
    if (location != active.touch->getLocation()) active.touch->moveTo(location);
    DispatchScope scope(*this);
    Event event(Event::Type::Touch);
    for (const TouchTarget& target : active.claimers) {
        if (!canReceive(target)) continue;
        auto callback = cancelled ? target.listener->onTouchCancelled : target.listener->onTouchEnded;
        if (!callback) continue;
        callback(active.touch.get(), &event);
        if (event.isStopped()) break;
    }
}

}  // namespace engine
