#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace resgen {

/// The resource tree being generated. Files are written into a staging folder beside the
/// destination; `commit` then swaps it in, so a reader of the destination sees the previous
/// tree or the new one, and no file left over from an earlier run survives.
class OutputTree {
public:
    explicit OutputTree(std::filesystem::path destination);
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    /// Absolute staging path of `relative` ("res/plist/Backpack.plist"); counts the file.
    [[nodiscard]] std::filesystem::path place(const std::string& relative);
    /// Writes `bytes` to `relative`, creating folders; throws when it cannot.
    void write(const std::string& relative, const std::string& bytes);
    /// Copies the file at `source` to `relative`; throws when it cannot.
    void copy(const std::string& relative, const std::filesystem::path& source);
    /// Replaces the destination with the staged tree.
    void commit();
    /// Files placed so far, by their first two folder levels ("res/mainInterFace").
    [[nodiscard]] std::map<std::string, int> counts() const;

private:
    std::filesystem::path destination_;
    std::filesystem::path staging_;
    bool committed_ = false;
    mutable std::mutex mutex_;
    std::map<std::string, int> counts_;
};

}  // namespace resgen
