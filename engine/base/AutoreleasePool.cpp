/*
 * Queues objects and later calls release on them, one call per entry, so an object added twice is
 * released twice.
 */
#include "engine/base/AutoreleasePool.h"

#include <algorithm>

#include "engine/base/Director.h"
#include "engine/base/Ref.h"

namespace engine {

AutoreleasePool& AutoreleasePool::current() { return Director::getInstance()->autoreleasePool(); }

void AutoreleasePool::add(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::drain() {
    // A release may autorelease further objects; those belong to the next frame.
    std::vector<Ref*> batch;
    // Swapping also keeps the loop below valid: an add during a release grows objects_, not the
    // vector being walked.
    batch.swap(objects_);
    for (Ref* object : batch) {
        object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool::~AutoreleasePool() {
    // Repeats because releases may queue more objects.
    while (!objects_.empty()) {
        drain();
    }
}

}  // namespace engine
