#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/Value.h"

namespace engine {

/// Files of the game: resources found through search paths under a resource root, and the
/// writable directory for the player's data. Every write is atomic: the bytes go to a temporary
/// file beside the target, which is then renamed over it, so a crash leaves the old file or the
/// new one, never part of one.
class FileUtils {
public:
    /// Property lists larger than this are not read: the game's largest table is about 30 KB,
    /// and each change of a table reads, parses and writes it whole.
    static constexpr std::size_t kMaxPropertyListBytes = std::size_t{1} << 20;

    /// Resource root at the working directory, no search paths, the default writable directory.
    FileUtils();

    /// The folder that relative search paths are taken from.
    void setResourceRoot(const std::string& dir);
    /// Absolute, ending with a slash.
    [[nodiscard]] const std::string& getResourceRoot() const { return resourceRoot_; }
    /// Appends a search path ("res/"), relative to the resource root of the moment unless absolute.
    void addSearchPath(const std::string& path);
    /// Replaces the search paths, each taken as addSearchPath takes it.
    void setSearchPaths(const std::vector<std::string>& paths);
    /// Absolute, each ending with a slash, in the order they are tried.
    [[nodiscard]] const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    /// Absolute path of an existing file: an absolute name is returned as it is, else the first
    /// search path (then the resource root itself) that holds it; empty when none does.
    [[nodiscard]] std::string fullPathForFilename(const std::string& filename) const;

    /// Called with each path the search finds no file at, before it is given up: a platform whose
    /// resources arrive after the start (the browser's) brings the file in if it is still to come.
    /// None by default.
    void setPendingFileWait(std::function<void(const std::string& path)> wait) { pendingFileWait_ = std::move(wait); }

    /// Ends with a slash; created on first use. Defaults to $XDG_DATA_HOME/whirligo/, else
    /// ~/.local/share/whirligo/.
    [[nodiscard]] std::string getWritablePath() const;
    /// Made absolute; created when next used.
    void setWritablePath(const std::string& dir);

    /// True when fullPathForFilename finds a regular file.
    [[nodiscard]] bool isFileExist(const std::string& path) const;
    /// Deletes `path` (absolute, or relative to the writable directory); false when it was not there.
    bool removeFile(const std::string& path);
    /// The whole file (found through fullPathForFilename); empty when it cannot be read.
    [[nodiscard]] std::string getDataFromFile(const std::string& filename) const;
    /// The same bytes as getDataFromFile.
    [[nodiscard]] std::string getStringFromFile(const std::string& filename) const { return getDataFromFile(filename); }
    /// Atomic write of `data` to `path` (absolute, or relative to the writable directory),
    /// creating missing folders; false with a log line on failure, the old file left as it was.
    bool writeDataToFile(const std::string& data, const std::string& path) const;
    /// Writes `data` to a new hidden file beside `path` (".NAME.XXXXXX", as atomic writes do) and
    /// returns its absolute path, for the caller to rename into place; empty with a log line on
    /// failure. With `durable` the bytes are on the disk before it returns.
    [[nodiscard]] std::string writeTemporary(const std::string& data, const std::string& path, bool durable) const;
    /// The same as writeDataToFile.
    bool writeStringToFile(const std::string& data, const std::string& path) const { return writeDataToFile(data, path); }

    /// An XML property list read as a dictionary; empty (with a log line) when the file is
    /// missing, malformed, truncated or larger than kMaxPropertyListBytes, or its root is not a
    /// dictionary.
    [[nodiscard]] ValueMap getValueMapFromFile(const std::string& filename) const;
    /// Writes `dict` as an XML property list (atomically); false on failure.
    bool writeValueMapToFile(const ValueMap& dict, const std::string& path) const;
    /// As getValueMapFromFile, for a list whose root is an array.
    [[nodiscard]] ValueVector getValueVectorFromFile(const std::string& filename) const;
    /// Writes `array` as an XML property list (atomically); false on failure.
    bool writeValueVectorToFile(const ValueVector& array, const std::string& path) const;

    /// The whole file into `out`; false with the reason in `why` when it cannot be read or holds
    /// more than `limit` bytes.
    bool readFile(const std::string& filename, std::string& out, std::string& why,
                  std::size_t limit = std::numeric_limits<std::size_t>::max()) const;

private:
    [[nodiscard]] std::string writableFullPath(const std::string& path) const;
    [[nodiscard]] Value readPlist(const std::string& filename, Value::Type expected) const;
    bool isPresent(const std::string& path) const;

    std::string resourceRoot_;
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
    std::function<void(const std::string& path)> pendingFileWait_;
    mutable bool writableReady_ = false;
    mutable bool writableWarned_ = false;
};

}  // namespace engine
