/*
 * Builds a file tree in a staging folder and swaps it into place at the end. Both write and copy
 * go through place, which checks the path, counts the file and makes its folders. Without a commit
 * the destructor deletes the staging folder, so an aborted run leaves the destination as it was.
 */
#include "OutputTree.h"

#include <fstream>
#include <stdexcept>

namespace resgen {

namespace fs = std::filesystem;

OutputTree::OutputTree(fs::path destination)
    : destination_(std::move(destination)), staging_(destination_.string() + ".staging") {
    fs::remove_all(staging_);
    fs::create_directories(staging_);
}

OutputTree::~OutputTree() {
    if (!committed_) {
        std::error_code ignored;
        fs::remove_all(staging_, ignored);
    }
}

fs::path OutputTree::place(const std::string& relative) {
    // Two dots are refused anywhere in the path, so a name like "a..b" fails too.
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos) {
        throw std::runtime_error("\"" + relative + "\" is not a path inside the resource tree");
    }
    const fs::path path = staging_ / relative;
    // The lock covers the counts and folder creation; callers write file contents outside it.
    std::lock_guard lock(mutex_);
    const std::size_t first = relative.find('/');
    const std::size_t second = first == std::string::npos ? first : relative.find('/', first + 1);
    const std::string group = second == std::string::npos ? relative.substr(0, first) : relative.substr(0, second);
    // "res/plist/Backpack.plist" counts under "res/plist", "res/a.png" under "res" and "a.png"
    // under ".".
    ++counts_[first == std::string::npos ? "." : group];
    fs::create_directories(path.parent_path());
    return path;
}

void OutputTree::write(const std::string& relative, const std::string& bytes) {
    const fs::path path = place(relative);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

void OutputTree::copy(const std::string& relative, const fs::path& source) {
    const fs::path path = place(relative);
    std::error_code error;
    fs::copy_file(source, path, fs::copy_options::overwrite_existing, error);
    if (error) throw std::runtime_error(source.string() + ": cannot be copied: " + error.message());
}

void OutputTree::commit() {
    const fs::path old = destination_.string() + ".old";
    fs::remove_all(old);
    if (fs::exists(destination_)) fs::rename(destination_, old);
    fs::rename(staging_, destination_);
    fs::remove_all(old);
    // Set last, so a rename that throws still leaves the destructor to remove the staging folder.
    committed_ = true;
}

std::map<std::string, int> OutputTree::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

}  // namespace resgen
