#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine {

class Node;

/// Timers of the frame loop. A timer belongs to a node (or to nobody) and ticks only while its
/// node is running. Adding and removing timers from inside a callback is safe: a removed timer
/// fires no more, an added one fires from the next frame on.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

    /// Fires `callback` every `interval` seconds (0: every frame) with the time since it last
    /// fired, `repeat` + 1 times (kRepeatForever: until removed), the first time after `delay`.
    /// A key already scheduled for the target only takes the new interval.
    void schedule(const Callback& callback, Node* target, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(const Callback& callback, Node* target, float interval, const std::string& key) {
        schedule(callback, target, interval, kRepeatForever, 0, key);
    }
    /// Calls target->update(dt) every frame.
    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    void unschedule(const std::string& key, const Node* target);
    void unscheduleAllForTarget(const Node* target);
    void unscheduleAll();
    [[nodiscard]] bool isScheduled(const std::string& key, const Node* target) const;
    [[nodiscard]] std::size_t timerCount() const;

    /// One frame: every live timer in order of scheduling.
    void update(float dt);

private:
    struct Timer {
        Node* target = nullptr;
        std::string key;
        Callback callback;
        bool isUpdate = false;
        float interval = 0;
        float delay = 0;
        float elapsed = 0;
        unsigned remaining = kRepeatForever;
        bool delayDone = false;
        bool dead = false;
    };

    Timer* find(const std::string& key, const Node* target);
    void fire(Timer& timer, float dt);
    void compact();

    std::vector<Timer> timers_;
    int updating_ = 0;
};

}  // namespace engine
