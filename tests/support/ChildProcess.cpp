/*
 * Starts a program with its standard error on a pipe, reads that to the end and then collects the
 * exit status. Reading comes before waiting, since a child that filled the pipe would otherwise
 * never exit.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#ifndef WHIRLIGO_TEST_EMULATOR
#define WHIRLIGO_TEST_EMULATOR
#endif

namespace testing_support {

std::vector<std::string> builtProgramCommand(const std::vector<std::string>& args) {
    std::vector<std::string> command = {WHIRLIGO_TEST_EMULATOR};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

int runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string* errors) {
    std::vector<std::string> arguments = builtProgramCommand(args);
    // The caller's entries go first, because glibc's getenv returns the first match for a name.
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    // The closing null always counts as one, so fewer than two means no program.
    if (argv.size() < 2 || ::pipe(out) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::dup2(out[1], 2);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::close(out[0]);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (errors) *errors = text;
    // Still encoded: a failed execve exits with 127, which arrives here as 127 * 256 = 32512.
    return status;
}

}  // namespace testing_support
