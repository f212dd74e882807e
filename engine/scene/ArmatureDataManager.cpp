/*
 * Keeps a table of skeleton descriptions by name, along with a record of which file registered
 * which names. Adding a file parses it completely, removes what the same file brought earlier, and
 * then moves each new description into the table. The table and the file records must change
 * together: a name in the table is listed under exactly one file.
 */
#include "engine/scene/ArmatureDataManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ArmatureDataReader.h"

namespace engine {

bool ArmatureDataManager::addArmatureFileInfo(const std::string& path) {
    FileUtils& files = Director::getInstance()->getFileUtils();
    const std::string resolved = files.fullPathForFilename(path);
    if (resolved.empty()) {
        warn("ArmatureDataManager: armature file '%s' not found", path.c_str());
        return false;
    }
    std::vector<ArmatureData> armatures;
    std::string error;
    // Picture paths in the file are relative to this folder; for /game/fx/hero.json it is
    // /game/fx.
    const std::string folder = std::filesystem::path(resolved).parent_path().string();
    if (!ArmatureDataReader::read(files.getDataFromFile(resolved), folder, armatures, error)) {
        warn("ArmatureDataManager: malformed armature file '%s': %s", path.c_str(), error.c_str());
        return false;
    }

    // Comes after the last failure exit, so a file that cannot be read leaves its old entries
    // alone. It also clears names that the new version of the file no longer contains.
    removeArmatureFileInfo(path);
    FileEntry entry{path, resolved, {}};
    for (ArmatureData& armature : armatures) {
        // Copied first, because the armature is moved from below while its name is still needed as
        // the key.
        const std::string name = armature.name;
        dropName(name);
        entry.names.push_back(name);
        armatures_[name] = std::make_shared<const ArmatureData>(std::move(armature));
    }
    files_.push_back(std::move(entry));
    return true;
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& path) {
    const std::string resolved = Director::getInstance()->getFileUtils().fullPathForFilename(path);
    // Repeats because the given text and the resolved path can match different entries. Each erase
    // invalidates the pointer, so the search starts afresh.
    while (FileEntry* entry = findFile(path, resolved)) {
        for (const std::string& name : entry->names) armatures_.erase(name);
        files_.erase(files_.begin() + (entry - files_.data()));
    }
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(const std::string& name) const {
    auto it = armatures_.find(name);
    return it == armatures_.end() ? nullptr : it->second;
}

ArmatureDataManager::FileEntry* ArmatureDataManager::findFile(const std::string& given, const std::string& resolved) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const FileEntry& e) {
        // When the path no longer resolves, the text alone is compared, so a file that has since
        // disappeared can still be removed by either spelling.
        return e.given == given || e.resolved == given || (!resolved.empty() && e.resolved == resolved);
    });
    return it == files_.end() ? nullptr : &*it;
}

// A name registered anew belongs to the newer file only, so removing the older file later
// leaves it in place.
void ArmatureDataManager::dropName(const std::string& name) {
    armatures_.erase(name);
    // If file A brought hero and orc and file B now brings hero, A keeps just orc, and removing A
    // leaves B's hero registered.
    for (FileEntry& entry : files_) std::erase(entry.names, name);
}

}  // namespace engine
