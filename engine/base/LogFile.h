#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// A log file kept to a bounded size. Lines are buffered and appended in batches; a batch that
/// would take the file past its limit first renames it to NAME.1 (replacing the older one), so
/// the two files together never hold more than twice the limit. A failure to write closes the
/// file and is reported once through `error`; it never throws.
class LogFile {
public:
    /// Bytes per file: about ten thousand lines.
    static constexpr std::size_t kDefaultLimit = 1024 * 1024;
    /// Longer lines are cut in the file (not on the console or the hook).
    static constexpr std::size_t kMaxLine = 4096;

    /// Opens (or creates) `path` for appending; check isOpen.
    explicit LogFile(std::string path, std::size_t limit = kDefaultLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    [[nodiscard]] const std::string& path() const { return path_; }
    /// Why the file could not be opened or was closed; empty while all is well.
    [[nodiscard]] const std::string& error() const { return error_; }

    /// Buffers one line (without its newline); writes the buffer once it is large.
    void append(std::string_view line);
    /// Writes what is buffered; false (and closed) when the write failed.
    bool flush();
    /// Writes what is buffered when the last write is a second old or more.
    bool flushIfDue();

private:
    bool rotate();
    bool fail(const char* what, int err);

    std::string path_;
    std::size_t limit_;
    int fd_ = -1;
    std::size_t size_ = 0;
    std::string pending_;
    std::string error_;
    std::chrono::steady_clock::time_point lastFlush_;
};

}  // namespace engine
