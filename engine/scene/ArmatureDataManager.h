#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/ArmatureData.h"

namespace engine {

/// The armature descriptions the game has registered, by armature name, each remembering the
/// file that brought it. Armatures already created share their description and keep it when it
/// is removed or replaced here.
class ArmatureDataManager {
public:
    ArmatureDataManager() = default;
    ArmatureDataManager(const ArmatureDataManager&) = delete;
    ArmatureDataManager& operator=(const ArmatureDataManager&) = delete;

    /// Reads the description file `path` (found through FileUtils) and registers each of its
    /// armatures under its name, replacing what `path` registered before and any armature of the
    /// same name. False with one log line when the file is missing or malformed; what was
    /// registered before stays as it was.
    bool addArmatureFileInfo(const std::string& path);
    /// Drops the armatures that `path` registered (matched as given or as resolved).
    void removeArmatureFileInfo(const std::string& path);
    /// Null when no armature of that name is registered.
    [[nodiscard]] std::shared_ptr<const ArmatureData> getArmatureData(const std::string& name) const;
    /// Number of registered armatures.
    [[nodiscard]] std::size_t size() const { return armatures_.size(); }

private:
    struct FileEntry {
        std::string given;
        std::string resolved;
        std::vector<std::string> names;
    };

    [[nodiscard]] FileEntry* findFile(const std::string& given, const std::string& resolved);
    void dropName(const std::string& name);

    std::unordered_map<std::string, std::shared_ptr<const ArmatureData>> armatures_;
    std::vector<FileEntry> files_;
};

}  // namespace engine
