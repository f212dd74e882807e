/*
 * Hands one job to a fixed set of waiting threads. run publishes the job under the mutex and
 * raises generation_; each loop compares that number with the last it saw, so it takes a round
 * once, and pending_ counts the threads still at work. Calls to run must not overlap, since they
 * share this state.
 */
#include "engine/render/BandWorkers.h"

#include <algorithm>

namespace engine {

BandWorkers::BandWorkers(int bands) : bands_(std::max(1, bands)) {
    for (int band = 1; band < bands_; ++band) threads_.emplace_back([this, band] { loop(band); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (auto& t : threads_) t.join();
}

void BandWorkers::run(const std::function<void(int)>& job, int count) {
    count = count <= 0 ? bands_ : std::min(count, bands_);
    if (count == 1) {
        job(0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job_ = &job;
        active_ = count;
        pending_ = count - 1;
        ++generation_;
    }
    start_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lock(mutex_);
    // The threads reach the caller's function through a pointer, so run must not return before the
    // last of them is done.
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
}

void BandWorkers::loop(int band) {
    unsigned seen = 0;
    for (;;) {
        const std::function<void(int)>* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            // An idle band leaves pending_ alone, because run did not count it.
            if (band >= active_) continue;
            job = job_;
        }
        (*job)(band);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --pending_;
        }
        done_.notify_one();
    }
}

}  // namespace engine
