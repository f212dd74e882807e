#pragma once

namespace engine {

class ArmatureDataManager {};

}  // namespace engine
