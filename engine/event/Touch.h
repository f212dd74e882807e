#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

/// One finger (or the mouse) on the screen. Locations are in design coordinates, y up.
class Touch : public Ref {
public:
    Touch() = default;

    [[nodiscard]] int getId() const { return id_; }
    [[nodiscard]] Vec2 getLocation() const { return location_; }
    [[nodiscard]] Vec2 getPreviousLocation() const { return previous_; }
    [[nodiscard]] Vec2 getStartLocation() const { return start_; }
    [[nodiscard]] Vec2 getDelta() const { return location_ - previous_; }

    /// A new touch at `location`.
    void begin(int id, Vec2 location);
    /// The touch moved to `location`; the former location becomes the previous one.
    void moveTo(Vec2 location);

private:
    int id_ = 0;
    Vec2 location_;
    Vec2 previous_;
    Vec2 start_;
};

}  // namespace engine
