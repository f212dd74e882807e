#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// `args` (a program of this build first) as the command that runs it here: behind the emulator
/// in a cross build's tests (qemu-user for arm64), as they stand otherwise.
std::vector<std::string> builtProgramCommand(const std::vector<std::string>& args);

/// Runs `args` (a program of this build first) as a child process with `env` added to this
/// process's environment, its standard output thrown away and its standard error kept in
/// `errors`. The exit status as waitpid gives it; -1 when it could not be started.
int runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
               std::string* errors = nullptr);

}  // namespace testing_support
