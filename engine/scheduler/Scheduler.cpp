/*
 * Keeps timers in one list, in order of scheduling, and advances them once per frame. Removal only
 * marks an entry dead and drops its callback; compact erases such entries when no update is
 * running, so indexes stay valid while callbacks add and remove timers. Lookups skip dead entries,
 * so a removed key can be scheduled again at once.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

#include "engine/base/RefPtr.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {
// The leading control character keeps this key apart from ordinary names given to schedule, since
// both kinds of timer share one lookup.
const std::string kUpdateKey = "\x01update";
}

Scheduler::Timer* Scheduler::find(const std::string& key, const Node* target) {
    for (auto& t : timers_) {
        if (!t.dead && t.target == target && t.key == key) return &t;
    }
    return nullptr;
}

void Scheduler::schedule(const Callback& callback, Node* target, float interval, unsigned repeat, float delay,
                         const std::string& key) {
    if (Timer* existing = find(key, target)) {
        // Elapsed time, callback, delay and repeat count stay, so the new interval is measured
        // from the last firing.
        existing->interval = interval;
        return;
    }
    Timer t;
    t.target = target;
    t.key = key;
    t.callback = callback;
    t.interval = interval;
    t.delay = delay;
    t.remaining = repeat;
    // Without a delay the first firing waits a full interval; with one, it waits for the delay
    // instead.
    t.delayDone = delay <= 0;
    timers_.push_back(std::move(t));
}

void Scheduler::scheduleUpdate(Node* target) {
    if (find(kUpdateKey, target)) return;
    Timer t;
    t.target = target;
    t.key = kUpdateKey;
    t.isUpdate = true;
    t.delayDone = true;
    timers_.push_back(std::move(t));
}

void Scheduler::unscheduleUpdate(Node* target) { unschedule(kUpdateKey, target); }

void Scheduler::unschedule(const std::string& key, const Node* target) {
    if (Timer* t = find(key, target)) {
        t->dead = true;
        t->callback = nullptr;
    }
    compact();
}

// Timers hold plain node pointers that update dereferences, so a node's timers must be removed
// before it is destroyed. Null removes the timers that belong to nobody.
void Scheduler::unscheduleAllForTarget(const Node* target) {
    for (auto& t : timers_) {
        if (t.target == target) {
            t.dead = true;
            t.callback = nullptr;
        }
    }
    compact();
}

void Scheduler::unscheduleAll() {
    for (auto& t : timers_) {
        t.dead = true;
        t.callback = nullptr;
    }
    compact();
}

bool Scheduler::isScheduled(const std::string& key, const Node* target) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return !t.dead && t.target == target && t.key == key; });
}

std::size_t Scheduler::timerCount() const {
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.dead; }));
}

// The outermost update compacts again once its loop has ended.
void Scheduler::compact() {
    if (updating_ > 0) return;
    std::erase_if(timers_, [](const Timer& t) { return t.dead; });
}

void Scheduler::update(float dt) {
    ++updating_;
    // Timers added during this frame are appended and wait for the next one.
    const std::size_t count = timers_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (timers_[i].dead) continue;
        Node* target = timers_[i].target;
        // Skipped timers gain no elapsed time, so a pause does not count towards their interval.
        if (target && !target->isRunning()) continue;
        // The callback may release the last reference to its node.
        RefPtr<Node> keep(target);
        fire(timers_[i], dt);
    }
    --updating_;
    compact();
}

void Scheduler::fire(Timer& timer, float dt) {
    // `timers_` may grow inside a callback, so `timer` is not touched once the callback ran.
    if (timer.isUpdate) {
        timer.target->update(dt);
        return;
    }
    timer.elapsed += dt;
    if (!timer.delayDone) {
        if (timer.elapsed < timer.delay) return;
        timer.delayDone = true;
    } else if (timer.elapsed < timer.interval) {
        return;
    }
    float sinceLast = timer.elapsed;
    // The excess is dropped, not carried over. With interval 0.5 and frames of 0.2, the timer
    // fires at 0.6, passes 0.6 to the callback and starts again from 0.
    timer.elapsed = 0;
    Callback callback = timer.callback;  // the timer may be removed while it runs
    if (timer.remaining != kRepeatForever) {
        // With repeat 2 the count goes 2, 1, 0 and the third firing marks the timer dead. This
        // happens before the callback, which can therefore schedule the same key as a new timer.
        if (timer.remaining == 0) {
            timer.dead = true;
        } else {
            --timer.remaining;
        }
    }
    callback(sinceLast);
}

}  // namespace engine
