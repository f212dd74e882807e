/*
 * Collects log lines in memory and appends them to a descriptor in batches, when the buffer is
 * large, when a period has passed or on destruction. The byte count read at opening and advanced
 * by each flush decides when to rotate. Any failure goes through `fail`, which leaves the
 * descriptor at -1; from then on appends are ignored and flushes return false.
 */
#include "engine/base/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// Large enough that a busy frame costs no system call, small against the file's limit.
constexpr std::size_t kBatch = 64 * 1024;
constexpr auto kFlushPeriod = std::chrono::seconds(1);

int openForAppend(const std::string& path, int extraFlags) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | extraFlags, 0644);
}

}  // namespace

LogFile::LogFile(std::string path, std::size_t limit)
    : path_(std::move(path)), limit_(limit), lastFlush_(std::chrono::steady_clock::now()) {
    fd_ = openForAppend(path_, 0);
    if (fd_ < 0) {
        fail("cannot open", errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0) size_ = static_cast<std::size_t>(st.st_size);
}

LogFile::~LogFile() {
    flush();
    if (fd_ >= 0) ::close(fd_);
}

void LogFile::append(std::string_view line) {
    if (fd_ < 0) return;
    if (line.size() > kMaxLine) {
        // A cut line takes at most 4096 + 6 + 1 = 4103 bytes, with the mark and newline.
        pending_.append(line.substr(0, kMaxLine));
        pending_.append(" [cut]");
    } else {
        pending_.append(line);
    }
    pending_.push_back('\n');
    if (pending_.size() >= kBatch) flush();
}

bool LogFile::flush() {
    if (fd_ < 0) return false;
    // Set even when nothing is buffered, so each flush on an open file restarts the period.
    lastFlush_ = std::chrono::steady_clock::now();
    if (pending_.empty()) return true;
    // An empty file is never rotated: a batch above the limit is written whole rather than
    // replacing the older file with an empty one.
    if (size_ > 0 && size_ + pending_.size() > limit_ && !rotate()) return false;
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a full disk, since retrying it could loop forever.
        if (n <= 0) return fail("cannot write", n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    size_ += done;
    pending_.clear();
    return true;
}

bool LogFile::flushIfDue() {
    if (pending_.empty() || std::chrono::steady_clock::now() - lastFlush_ < kFlushPeriod) return fd_ >= 0;
    return flush();
}

// An open descriptor would follow the renamed file, so it is closed and the path opened again.
bool LogFile::rotate() {
    ::close(fd_);
    // Should the rename fail, starting the file over still keeps it within its limit.
    const bool renamed = std::rename(path_.c_str(), (path_ + ".1").c_str()) == 0;
    fd_ = openForAppend(path_, renamed ? 0 : O_TRUNC);
    if (fd_ < 0) return fail("cannot reopen", errno);
    size_ = 0;
    return true;
}

// `err` is a copy of errno, so later calls cannot change it. Buffered lines are dropped.
bool LogFile::fail(const char* what, int err) {
    error_ = std::string(what) + " '" + path_ + "': " + std::strerror(err);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
    pending_.shrink_to_fit();
    return false;
}

}  // namespace engine
