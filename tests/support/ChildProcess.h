#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// Runs `args` (the program first) as a child process with `env` added to this process's
/// environment, its standard output thrown away and its standard error kept in `errors`.
/// The exit status as waitpid gives it; -1 when it could not be started.
int runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
               std::string* errors = nullptr);

}  // namespace testing_support
