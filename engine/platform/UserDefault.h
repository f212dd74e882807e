#pragma once

namespace engine {

class UserDefault {};

}  // namespace engine
