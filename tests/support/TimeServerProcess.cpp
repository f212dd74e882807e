/*
 * Starts a server program, learns its port from the first line of its standard output, and owns
 * the process until destruction. The constructor reports failure through port() staying -1 instead
 * of throwing. pid_ and port_ are set separately, so a child that started but printed no usable
 * port is still stopped.
 */
#include "support/TimeServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/ChildProcess.h"

extern char** environ;

namespace testing_support {

namespace {

// The first line the child writes, or empty when it ends (or stays silent for 30 s) before one.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < 64) {
        pollfd ready{fd, POLLIN, 0};
        // The 30 s limit applies to the wait for one byte, not to the whole line.
        if (poll(&ready, 1, 30000) <= 0) return "";
        if (read(fd, &c, 1) != 1) return "";
        if (c == '\n') return line;
        line.push_back(c);
    }
    return line;
}

}  // namespace

TimeServerProcess::TimeServerProcess(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copy made by dup2 as its
    // standard output stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    words.insert(words.end(), {"--port", "0"});
    words = builtProgramCommand(words);
    std::vector<char*> argv;
    // These pointers lead into `words`, which must not change until the spawn is done.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, reading reaches end of file if the child exits early.
    close(out[1]);
    if (spawned != 0) {
        pid_ = -1;
        close(out[0]);
        return;
    }
    const std::string line = readLine(out[0]);
    close(out[0]);
    char* end = nullptr;
    const long port = std::strtol(line.c_str(), &end, 10);
    // The whole line must be a number in range: "8443" is accepted, "8443x" and "0" are not.
    if (!line.empty() && *end == '\0' && port > 0 && port < 65536) port_ = static_cast<int>(port);
}

TimeServerProcess::~TimeServerProcess() {
    // kill() with -1 would signal every process it may reach, so a failed start must stop here.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting reaps the child; a wait interrupted by a signal is repeated.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string TimeServerProcess::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

}  // namespace testing_support
