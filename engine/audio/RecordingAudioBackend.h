#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

#include "engine/audio/AudioBackend.h"

namespace engine {

/// A silent backend that remembers what it was asked to do: every play and stop is counted, and
/// the latest kKept of each are kept in full, so a long run without a sound device stays small.
class RecordingAudioBackend : public AudioBackend {
public:
    struct Played {
        unsigned id;
        std::string path;
        bool loop;
        float pitch;
        float pan;
        float gain;
    };
    /// Plays (and stops) kept in full; older ones are only counted.
    static constexpr std::size_t kKept = 1024;

    unsigned play(const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stop(unsigned id) override;
    void setVolume(float v) override { volume = v; }

    /// Plays so far, including those no longer kept.
    [[nodiscard]] std::size_t playCount() const { return plays_.count; }
    /// The `n`th play (0 = the first); null when it is not among the latest kKept.
    [[nodiscard]] const Played* playAt(std::size_t n) const { return plays_.at(n); }
    /// Stops so far, including those no longer kept.
    [[nodiscard]] std::size_t stopCount() const { return stops_.count; }
    /// The id given to the `n`th stop; null when it is not among the latest kKept.
    [[nodiscard]] const unsigned* stopAt(std::size_t n) const { return stops_.at(n); }

    float volume = 1;

private:
    template <typename T>
    struct Latest {
        std::deque<T> kept;
        std::size_t count = 0;

        void add(T item) {
            kept.push_back(std::move(item));
            if (kept.size() > kKept) kept.pop_front();
            ++count;
        }
        const T* at(std::size_t n) const {
            const std::size_t first = count - kept.size();
            return n >= first && n < count ? &kept[n - first] : nullptr;
        }
    };

    Latest<Played> plays_;
    Latest<unsigned> stops_;
    unsigned nextId_ = 1;
};

}  // namespace engine
