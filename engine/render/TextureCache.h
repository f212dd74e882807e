#pragma once

namespace engine {

class TextureCache {};

}  // namespace engine
