#pragma once

namespace engine {

/// Intrusive reference count. An object starts with one reference owned by its creator;
/// `autorelease` hands that reference to the pool, which drops it after the current frame.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    /// Drops one reference; the object is deleted when none is left.
    void release();
    /// Queues one release for the end of the frame; returns this.
    Ref* autorelease();
    [[nodiscard]] int referenceCount() const { return references_; }

protected:
    Ref() = default;

private:
    int references_ = 1;
};

}  // namespace engine
