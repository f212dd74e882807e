#pragma once

#include <vector>

namespace engine {

class Ref;

/// Objects whose release is deferred to the end of the frame.
class AutoreleasePool {
public:
    /// The engine's pool, owned by the director.
    static AutoreleasePool& current();

    void add(Ref* object);
    /// Releases every queued object once; objects autoreleased meanwhile wait for the next drain.
    void drain();
    [[nodiscard]] bool contains(const Ref* object) const;
    [[nodiscard]] std::size_t size() const { return objects_.size(); }

    ~AutoreleasePool();

private:
    std::vector<Ref*> objects_;
};

}  // namespace engine
