// Preloaded into a child process by the saving tests (LD_PRELOAD) to bring real faults to the
// files of one directory, WHIRLIGO_FAULT_DIR:
//   WHIRLIGO_FAULT_KILL_AFTER=N  SIGKILL the process right after its N-th write, rename, delete
//                                or sync there (N counts from 1);
//   WHIRLIGO_FAULT_FULL=1        writes there fail with ENOSPC, as on a full disk.
// The player's log file there ("whirligo.log", "whirligo.log.1") is not saved state: a full disk
// refuses its writes too, but they are not counted, so that counts do not hang on when it flushes.
// At exit it prints "fault-shim: N operations" to standard error.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Settings {
    std::string dir;
    long killAfter = 0;
    bool full = false;
};

const Settings& settings() {
    static const Settings s = [] {
        Settings out;
        if (const char* dir = std::getenv("WHIRLIGO_FAULT_DIR")) {
            char resolved[PATH_MAX];
            out.dir = ::realpath(dir, resolved) ? resolved : dir;
            if (!out.dir.empty() && out.dir.back() != '/') out.dir += '/';
        }
        if (const char* n = std::getenv("WHIRLIGO_FAULT_KILL_AFTER")) out.killAfter = std::atol(n);
        out.full = std::getenv("WHIRLIGO_FAULT_FULL") != nullptr;
        return out;
    }();
    return s;
}

long g_count = 0;

bool inDir(const char* path) {
    const std::string& dir = settings().dir;
    if (dir.empty() || !path) return false;
    char resolved[PATH_MAX];
    std::string full;
    if (path[0] == '/') {
        full = path;
    } else if (::getcwd(resolved, sizeof resolved)) {
        full = std::string(resolved) + "/" + path;
    }
    return full.compare(0, dir.size(), dir) == 0;
}

bool isLog(const char* path) { return std::strstr(path, "/whirligo.log") != nullptr; }

// The file behind `fd` when it is a regular file in the directory; empty otherwise.
std::string fdTarget(int fd) {
    if (settings().dir.empty()) return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    target[n] = '\0';
    return inDir(target) ? std::string(target) : std::string();
}

bool fdInDir(int fd) { return !fdTarget(fd).empty(); }

void counted() {
    ++g_count;
    if (settings().killAfter > 0 && g_count >= settings().killAfter) ::raise(SIGKILL);
}

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

struct Report {
    ~Report() {
        if (!settings().dir.empty()) std::fprintf(stderr, "fault-shim: %ld operations\n", g_count);
    }
} g_report;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    const std::string target = fdTarget(fd);
    if (!target.empty() && settings().full) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = real(fd, buf, count);
    if (!target.empty() && !isLog(target.c_str())) counted();
    return n;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    const bool ours = fdInDir(fd);
    if (ours && settings().full) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = real(fd, buf, count, offset);
    if (ours) counted();
    return n;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) { return pwrite64(fd, buf, count, offset); }

int fallocate64(int fd, int mode, off64_t offset, off64_t len) {
    static auto real = next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    if (settings().full && fdInDir(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, mode, offset, len);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    const int rc = real(fd);
    if (fdInDir(fd)) counted();
    return rc;
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    const int rc = real(fd);
    if (fdInDir(fd)) counted();
    return rc;
}

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    const int rc = real(from, to);
    if (inDir(to) && !isLog(to)) counted();
    return rc;
}

int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    const bool ours = inDir(path);
    const int rc = real(path);
    if (ours && rc == 0) counted();
    return rc;
}

}  // extern "C"
