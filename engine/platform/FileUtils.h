#pragma once

namespace engine {

class FileUtils {};

}  // namespace engine
