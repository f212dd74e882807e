#pragma once

namespace engine {

class SpriteFrameCache {};

}  // namespace engine
