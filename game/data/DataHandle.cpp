#include "data/DataHandle.h"

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace {

engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }
engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }

}  // namespace

DataHandle* DataHandle::getInstance() {
    static DataHandle* instance = new DataHandle();
    return instance;
}

std::string DataHandle::getCurrentSpinnerId() { return store().getStringForKey("_currentSpinnerId", ""); }

void DataHandle::setCurrentSpinnerId(const std::string& spinnerId) {
    store().setStringForKey("_currentSpinnerId", spinnerId);
    store().flush();
}

bool DataHandle::getIsGuideFinish() { return store().getBoolForKey("_isGuideFinish", false); }

void DataHandle::setIsGuideFinish(bool finished) {
    store().setBoolForKey("_isGuideFinish", finished);
    store().flush();
}

std::string DataHandle::workingCopy(const std::string& fileName) {
    const std::string path = files().getWritablePath() + fileName;
    if (!files().isFileExist(path)) {
        const engine::ValueMap defaults = files().getValueMapFromFile("res/plist/" + fileName);
        files().writeValueMapToFile(defaults, path);
    }
    return path;
}

engine::Value DataHandle::getSpinnerInfoFromPlist(const std::string& spinnerId, const std::string& key) {
    const std::string path = workingCopy("SpinnerModel.plist");
    engine::log("getSpinner-path:%s", path.c_str());
    const engine::ValueMap table = files().getValueMapFromFile(path);
    auto spinner = table.find(spinnerId);
    if (spinner == table.end() || spinner->second.getType() != engine::Value::Type::Map) return {};
    const engine::ValueMap& fields = spinner->second.asValueMap();
    auto field = fields.find(key);
    return field == fields.end() ? engine::Value() : field->second;
}
