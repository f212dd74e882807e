/*
 * Locates and reads resource files, and replaces files in the writable directory as a whole. Reads
 * go from fullPathForFilename, which tries the search paths and then the resource root, to
 * readWhole, and for property lists on to the parser. Writes go through writableFullPath and
 * writeTemporary, then a rename puts the finished file in place. Directories are stored with a
 * trailing slash, so names are simply appended. Relative search paths are resolved when added, so
 * the resource root has to be set first.
 */
#include "engine/platform/FileUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/Logger.h"
#include "engine/platform/Plist.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// An empty string becomes "/", the root directory, so callers must deal with an empty name first
// if they mean something else.
std::string withSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// Empty means the working directory. Normalizing is purely textual: "/a/b/../c" becomes "/a/c/"
// without looking at the disk. If the path cannot be made absolute, it is kept as given.
std::string absoluteDir(const std::string& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    return withSlash((ec ? fs::path(dir) : p.lexically_normal()).string());
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An unset or empty HOME falls back to the user's entry in the password database, then to the
// temporary directory.
std::string homeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path().string();
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (xdg && isAbsolute(xdg)) return withSlash(xdg) + "whirligo/";
    return withSlash(homeDir()) + ".local/share/whirligo/";
}

std::string errnoText(int err) { return std::strerror(err); }

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    // write may take only part of the data: if 60 of 100 bytes go out, the next round sends the
    // other 40. A signal just repeats the call; on any other error errno is left for the caller to
    // report.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string tooLarge(std::size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

bool readWhole(const std::string& path, std::string& out, std::string& why, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = errnoText(errno);
        return false;
    }
    struct stat st {};
    // The size is only a hint, used to refuse a large file early and to reserve memory. A file
    // that reports 0 is still read, and the loop checks the limit again on the bytes that arrive.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        if (static_cast<std::uintmax_t>(st.st_size) > limit) {
            why = tooLarge(limit);
            ::close(fd);
            return false;
        }
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The reason is taken before close, which may change errno. Clearing out keeps a
            // partial read from looking like a file.
            why = errnoText(errno);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        // A file that grows while it is read.
        if (out.size() > limit) {
            why = tooLarge(limit);
            ::close(fd);
            out.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

FileUtils::FileUtils() : resourceRoot_(absoluteDir(".")), writablePath_(defaultWritablePath()) {}

void FileUtils::setResourceRoot(const std::string& dir) { resourceRoot_ = absoluteDir(dir); }

void FileUtils::addSearchPath(const std::string& path) {
    // With the root "/game/", "res" is stored as "/game/res/", and an empty path as the root
    // itself. Paths already stored do not follow a later setResourceRoot.
    searchPaths_.push_back(isAbsolute(path) ? withSlash(path) : withSlash(resourceRoot_ + path));
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& path : paths) addSearchPath(path);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return {};
    if (isAbsolute(filename)) {
        // Returned as it is either way, but a file still to come is brought in first.
        isPresent(filename);
        return filename;
    }
    // The first directory holding the name wins, so an earlier search path overrides later ones
    // and the resource root.
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + filename;
        if (isPresent(candidate)) return candidate;
    }
    std::string candidate = resourceRoot_ + filename;
    return isPresent(candidate) ? candidate : std::string();
}

// The disk is checked again after the wait, since the wait may return without having brought the
// file.
bool FileUtils::isPresent(const std::string& path) const {
    if (isRegularFile(path)) return true;
    if (!pendingFileWait_) return false;
    pendingFileWait_(path);
    return isRegularFile(path);
}

std::string FileUtils::getWritablePath() const {
    // Only success is remembered, so a failed creation is tried again on the next call. The path
    // is returned even then, and the write that uses it reports its own failure.
    if (!writableReady_) {
        std::error_code ec;
        fs::create_directories(writablePath_, ec);
        if (ec) {
            // Every save asks for this path; one line per setting is enough to tell what is wrong.
            if (!writableWarned_) {
                warn("FileUtils: cannot create the writable directory '%s': %s", writablePath_.c_str(),
                     ec.message().c_str());
            }
            writableWarned_ = true;
        } else {
            writableReady_ = true;
        }
    }
    return writablePath_;
}

void FileUtils::setWritablePath(const std::string& dir) {
    writablePath_ = absoluteDir(dir);
    writableReady_ = false;
    writableWarned_ = false;
}

std::string FileUtils::writableFullPath(const std::string& path) const {
    return isAbsolute(path) ? path : getWritablePath() + path;
}

bool FileUtils::isFileExist(const std::string& path) const {
    std::string full = fullPathForFilename(path);
    // An absolute name comes back from the search unchecked, hence the second test. Relative names
    // are looked up among the resources, not in the writable directory.
    return !full.empty() && isRegularFile(full);
}

bool FileUtils::removeFile(const std::string& path) {
    std::string full = writableFullPath(path);
    if (::unlink(full.c_str()) != 0) {
        // A file that was not there gives false without a log line.
        if (errno != ENOENT) warn("FileUtils: cannot remove '%s': %s", full.c_str(), errnoText(errno).c_str());
        return false;
    }
    return true;
}

bool FileUtils::readFile(const std::string& filename, std::string& out, std::string& why, std::size_t limit) const {
    out.clear();
    std::string full = fullPathForFilename(filename);
    if (full.empty()) {
        why = "no such file";
        return false;
    }
    return readWhole(full, out, why, limit);
}

std::string FileUtils::getDataFromFile(const std::string& filename) const {
    std::string data;
    std::string why;
    // A missing file and an empty one both return an empty string; only the log tells them apart.
    if (!readFile(filename, data, why)) warn("FileUtils: cannot read '%s': %s", filename.c_str(), why.c_str());
    return data;
}

std::string FileUtils::writeTemporary(const std::string& data, const std::string& path, bool durable) const {
    const std::string target = writableFullPath(path);
    const fs::path parent = fs::path(target).parent_path();
    // The empty string it returns is the failure signal that writeDataToFile tests for.
    auto failed = [&target](const std::string& why) {
        warn("FileUtils: cannot write '%s': %s", target.c_str(), why.c_str());
        return std::string();
    };
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return failed(ec.message());

    // The temporary lives in the target's directory so that a rename stays on one file
    // system and is atomic; the dot keeps it out of directory listings.
    std::string temp = (parent / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the X characters in place, so temp holds the real file name from here on.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return failed("cannot create a temporary file: " + errnoText(errno));

    // The callers build the reason before this body runs, so close and unlink cannot disturb the
    // errno it describes.
    auto abandon = [&](const std::string& why) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failed(why);
    };
    // mkstemp makes 0600 files; keep a replaced file's mode, else the usual 0644.
    struct stat old {};
    // The mask drops the file type bits and keeps the permissions: 0100600 becomes 0600. Unlike a
    // mode given to open, fchmod ignores the umask.
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) return abandon("cannot set the mode: " + errnoText(errno));
    if (!writeAll(fd, data)) return abandon(errnoText(errno));
    // The data must reach the disk before the caller renames, or a power cut could leave the new
    // name on incomplete contents.
    if (durable && ::fdatasync(fd) != 0) return abandon("fdatasync failed: " + errnoText(errno));
    // close can report a late write error. The descriptor must not be closed a second time, so
    // this path does not use abandon.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return failed("close failed: " + errnoText(err));
    }
    return temp;
}

bool FileUtils::writeDataToFile(const std::string& data, const std::string& path) const {
    // A failure has already been logged, and the target is untouched until the rename.
    const std::string temp = writeTemporary(data, path, true);
    if (temp.empty()) return false;
    const std::string target = writableFullPath(path);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        warn("FileUtils: cannot write '%s': rename failed: %s", target.c_str(), errnoText(err).c_str());
        return false;
    }
    // The directory is not synced: after a power cut its entry names either the old or the new
    // file, both whole, and a second sync per write would cost every table change a disk wait.
    return true;
}

Value FileUtils::readPlist(const std::string& filename, Value::Type expected) const {
    const char* expectedName = expected == Value::Type::Map ? "a dictionary" : "an array";
    std::string xml;
    std::string why;
    Value root;
    if (!readFile(filename, xml, why, kMaxPropertyListBytes)) {
        warn("FileUtils: cannot read property list '%s': %s", filename.c_str(), why.c_str());
    } else if (!Plist::parse(xml, root, &why)) {
        warn("FileUtils: malformed property list '%s': %s", filename.c_str(), why.c_str());
    } else if (root.getType() != expected) {
        warn("FileUtils: property list '%s' does not hold %s at its root", filename.c_str(), expectedName);
        // Dropping the wrong type here means the callers never ask for a map from an array, or the
        // reverse.
        root = Value();
    }
    return root;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) const {
    // After a failed read this may be a default Value, so asValueMap has to yield an empty map for
    // it. An empty result therefore also stands for failure.
    Value root = readPlist(filename, Value::Type::Map);
    return std::move(root.asValueMap());
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) const {
    Value root = readPlist(filename, Value::Type::Vector);
    return std::move(root.asValueVector());
}

bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& path) const {
    // The whole table is serialized in memory first, and then replaces the old file in one rename.
    return writeDataToFile(Plist::serialize(Value(dict)), path);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& array, const std::string& path) const {
    return writeDataToFile(Plist::serialize(Value(array)), path);
}

}  // namespace engine
