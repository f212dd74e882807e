#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
public:
    [[nodiscard]] Vec2 getLocation() const { return location_; }

private:
    Vec2 location_;
};

}  // namespace engine
