#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

/// A few threads that run one job per band and wait for the next frame; the calling thread
/// takes band 0 itself.
class BandWorkers {
public:
    /// `bands` − 1 threads.
    explicit BandWorkers(int bands);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    [[nodiscard]] int bands() const { return bands_; }
    /// Calls job(band) for bands 0 … count − 1 (all when count is 0), in parallel; returns when
    /// all are done. One band runs on the calling thread alone, waking no one.
    void run(const std::function<void(int)>& job, int count = 0);

private:
    void loop(int band);

    int bands_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void(int)>* job_ = nullptr;
    unsigned generation_ = 0;
    int active_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
};

}  // namespace engine
