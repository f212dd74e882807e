#include "engine/base/Random.h"

namespace engine {

Random::Random() : engine_(std::random_device{}()) {}

double Random::nextDouble() {
    // 53 random bits; generate_canonical may return 1.0 on some libraries.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

int Random::nextInt(int low, int high) {
    if (high <= low) return low;
    std::uniform_int_distribution<int> dist(low, high);
    return dist(engine_);
}

}  // namespace engine
