#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Renderer;
}

namespace testing_support {

/// The renderer back-ends that drawing tests run on: the CPU one (cairo), the reference, and
/// the GLES 2 one on EGL's surfaceless platform.
enum class BackEnd { Cpu, Gl };

/// Both, for parameterised tests.
std::vector<BackEnd> allBackEnds();
/// "cpu" or "gl": the player's --renderer value and the tests' parameter name.
std::string nameOf(BackEnd backEnd);
/// A renderer of the back-end; null, with `why` set, when it cannot be had here (a machine
/// without GL). CPU renderers draw on one thread.
std::unique_ptr<engine::Renderer> makeRenderer(BackEnd backEnd, std::string& why);

}  // namespace testing_support
