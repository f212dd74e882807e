#include "data/DataHandle.h"

#include <cmath>
#include <limits>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace {

engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }
engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }

void storeInt(const char* key, int value) {
    store().setIntegerForKey(key, value);
    store().flush();
}

void storeDouble(const char* key, double value) {
    store().setDoubleForKey(key, value);
    store().flush();
}

void storeBool(const char* key, bool value) {
    store().setBoolForKey(key, value);
    store().flush();
}

void storeString(const char* key, const std::string& value) {
    store().setStringForKey(key, value);
    store().flush();
}

// Whole amounts of a stored double, toward zero; amounts past the 64-bit range saturate
// rather than overflow the conversion.
std::int64_t wholeAmount(double stored) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(stored)) return 0;
    if (stored >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (stored < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(stored);
}

// A NaN would be stored as nothing and read back as 0, and an infinity never leaves again:
// both are refused like a negative amount.
bool refusedAmount(double amount) { return !std::isfinite(amount) || amount < 0; }

// Deleted by the reset, in this order.
constexpr const char* kResetKeys[] = {
    "_currentSpinnerId",    "_spinner_all_gold",  "currentBoxNum",         "_GoldPropNum",
    "_AutoSpeedPropNum",    "_GoldPropTime",      "_AutoSpeedPropTime",    "_CurrentDiamondNum",
    "_AllCircleNum",        "_ServerTime",        "_HistoryAllGoldNum",    "HistoryAllDiamondNum",
    "HistoryAllBoxNum",     "_IsFirstBuy",        "_IsOnceBuyFiveHDiamond", "_isGuideFinish",
    "_HangUpProfit",
};

constexpr const char* kResetFiles[] = {
    "Achievement_Num.plist", "Achievement.plist", "Backpack.plist", "Cardslot.plist", "SpinnerModel.plist",
};

}  // namespace

DataHandle* DataHandle::getInstance() {
    static DataHandle* instance = new DataHandle();
    return instance;
}

std::string DataHandle::getCurrentSpinnerId() { return store().getStringForKey("_currentSpinnerId", ""); }
void DataHandle::setCurrentSpinnerId(const std::string& spinnerId) { storeString("_currentSpinnerId", spinnerId); }

int DataHandle::getCurrentBoxNum() { return store().getIntegerForKey("currentBoxNum", 0); }

void DataHandle::setCurrentBoxNum(int boxes) {
    if (boxes < 0) return;
    const int current = getCurrentBoxNum();
    if (current < boxes) {
        const std::int64_t total = getHistoryAllBoxNum() + (std::int64_t{boxes} - current);
        setHistoryAllBoxNum(static_cast<double>(total));
    }
    storeInt("currentBoxNum", boxes);
}

std::int64_t DataHandle::getAllSpinnerGold() { return wholeAmount(store().getDoubleForKey("_spinner_all_gold", 0)); }

void DataHandle::setAllSpinnerGold(double gold) {
    if (refusedAmount(gold)) {
        engine::log("数值越界");
        return;
    }
    const std::int64_t current = getAllSpinnerGold();
    if (static_cast<double>(current) < gold) {
        setHistoryAllGoldNum(static_cast<double>(getHistoryAllGoldNum()) + (gold - static_cast<double>(current)));
    }
    storeDouble("_spinner_all_gold", gold);
}

int DataHandle::getCurrentDiamondNum() { return store().getIntegerForKey("_CurrentDiamondNum", 0); }

void DataHandle::setCurrentDiamondNum(int diamonds) {
    if (diamonds < 0) return;
    const int current = getCurrentDiamondNum();
    if (current < diamonds) {
        const std::int64_t total = getHistoryAllDiamondNum() + (std::int64_t{diamonds} - current);
        setHistoryAllDiamondNum(static_cast<double>(total));
    }
    storeInt("_CurrentDiamondNum", diamonds);
}

int DataHandle::getCurrentGoldPropNum() { return store().getIntegerForKey("_GoldPropNum", 0); }
void DataHandle::setCurrentGoldPropNum(int props) {
    if (props >= 0) storeInt("_GoldPropNum", props);
}

int DataHandle::getCurrentAutoSpeedPropNum() { return store().getIntegerForKey("_AutoSpeedPropNum", 0); }
void DataHandle::setCurrentAutoSpeedPropNum(int props) {
    if (props >= 0) storeInt("_AutoSpeedPropNum", props);
}

int DataHandle::getCurrentGoldPropTime() { return store().getIntegerForKey("_GoldPropTime", 0); }
void DataHandle::setCurrentGoldPropTime(int seconds) {
    if (seconds >= 0) storeInt("_GoldPropTime", seconds);
}

int DataHandle::getCurrentAutoSpeedPropTime() { return store().getIntegerForKey("_AutoSpeedPropTime", 0); }
void DataHandle::setCurrentAutoSpeedPropTime(int seconds) {
    if (seconds >= 0) storeInt("_AutoSpeedPropTime", seconds);
}

double DataHandle::getAllCircleNum() { return store().getDoubleForKey("_AllCircleNum", 0.0); }

void DataHandle::setAllCircleNum(double circles) {
    if (refusedAmount(circles)) {
        engine::log("数值越界");
        return;
    }
    storeDouble("_AllCircleNum", circles);
}

std::int64_t DataHandle::getHistoryAllGoldNum() { return wholeAmount(store().getDoubleForKey("_HistoryAllGoldNum", 0)); }

void DataHandle::setHistoryAllGoldNum(double gold) {
    if (refusedAmount(gold)) {
        engine::log("_GoldNum:%f<0", gold);
        return;
    }
    storeDouble("_HistoryAllGoldNum", gold);
}

std::int64_t DataHandle::getHistoryAllDiamondNum() {
    return wholeAmount(store().getDoubleForKey("HistoryAllDiamondNum", 0));
}

void DataHandle::setHistoryAllDiamondNum(double diamonds) {
    if (refusedAmount(diamonds)) {
        engine::log("_DiamondNum:%f<0", diamonds);
        return;
    }
    storeDouble("HistoryAllDiamondNum", diamonds);
}

std::int64_t DataHandle::getHistoryAllBoxNum() { return wholeAmount(store().getDoubleForKey("HistoryAllBoxNum", 0)); }

void DataHandle::setHistoryAllBoxNum(double boxes) {
    if (refusedAmount(boxes)) {
        engine::log("_BoxNum:%f<0", boxes);
        return;
    }
    storeDouble("HistoryAllBoxNum", boxes);
}

bool DataHandle::getIsFirstBuy() { return store().getBoolForKey("_IsFirstBuy", false); }
void DataHandle::setIsFirstBuy(bool bought) { storeBool("_IsFirstBuy", bought); }

bool DataHandle::getIsOnceBuyFiveHDiamond() { return store().getBoolForKey("_IsOnceBuyFiveHDiamond", false); }
void DataHandle::setIsOnceBuyFiveHDiamond(bool bought) { storeBool("_IsOnceBuyFiveHDiamond", bought); }

std::string DataHandle::getServerTime() { return store().getStringForKey("_ServerTime", ""); }
void DataHandle::setServerTime(const std::string& dateTime) { storeString("_ServerTime", dateTime); }

bool DataHandle::getIsGuideFinish() { return store().getBoolForKey("_isGuideFinish", false); }
void DataHandle::setIsGuideFinish(bool finished) { storeBool("_isGuideFinish", finished); }

bool DataHandle::getIsPlayMusic() { return store().getBoolForKey("_IsPlayMusic", false); }
void DataHandle::setIsPlayMusic(bool on) { storeBool("_IsPlayMusic", on); }

bool DataHandle::getIsPlayEffect() { return store().getBoolForKey("_IsPlayEffect", false); }
void DataHandle::setIsPlayEffect(bool on) { storeBool("_IsPlayEffect", on); }

int DataHandle::getTodayWatchVideoAdTimes() { return store().getIntegerForKey("_TodayWatchVideoAdTimes", 0); }
void DataHandle::setTodayWatchVideoAdTimes(int times) { storeInt("_TodayWatchVideoAdTimes", times); }

int DataHandle::getLastDayOpenData() { return store().getIntegerForKey("_LastDayOpenData", 0); }
void DataHandle::setLastDayOpenData(int day) { storeInt("_LastDayOpenData", day); }

int DataHandle::getHangUpProfit() { return store().getIntegerForKey("_HangUpProfit", 0); }
void DataHandle::setHangUpProfit(int profit) { storeInt("_HangUpProfit", profit); }

int DataHandle::getCurrentUnLockSpinnerNum() {
    int unlocked = 0;
    for (const SpinnerModel& spinner : getSpinnerAllInfoFromPlist()) unlocked += spinner.isUnLocked ? 1 : 0;
    return unlocked;
}

int DataHandle::getLanguageIndex() {
    const std::string path = files().getWritablePath() + "Language.plist";
    engine::log("语言文件路径%s", path.c_str());
    const engine::ValueMap& language = tables_.read(path);
    auto index = language.find("CurLanguage");
    if (index == language.end() || index->second.getType() != engine::Value::Type::Integer) return 1;
    return index->second.asInt();
}

void DataHandle::resetAllData() {
    for (const char* key : kResetKeys) store().deleteValueForKey(key);
    store().flush();
    setIsPlayMusic(true);
    setIsPlayEffect(true);
    const std::string dir = files().getWritablePath();
    for (const char* file : kResetFiles) {
        if (files().isFileExist(dir + file)) files().removeFile(dir + file);
    }
}

std::string DataHandle::workingCopy(const std::string& fileName) {
    const std::string path = files().getWritablePath() + fileName;
    if (files().isFileExist(path)) return path;
    const std::string source = "res/plist/" + fileName;
    const engine::ValueMap defaults = files().getValueMapFromFile(source);
    // An empty copy would stand in for the defaults for good; without one the next call tries again.
    if (defaults.empty()) {
        engine::log("DataHandle: the default table '%s' is missing or unreadable; '%s' not created", source.c_str(),
                    path.c_str());
        return path;
    }
    tables_.write(path, defaults);
    return path;
}

void DataHandle::changeEntry(const std::string& path, const std::string& entryKey, const std::string& key,
                             const engine::Value& value, const char* what) {
    const engine::ValueMap& table = tables_.read(path);
    const engine::ValueMap* fields = engine::mapAt(table, entryKey);
    if (!fields) return;
    if (engine::valueAt(*fields, key).isNull()) {
        engine::log("%s-changeStr:%s 不存在", what, key.c_str());
        return;
    }
    engine::ValueMap changed = table;
    changed[entryKey].asValueMap()[key] = value;
    tables_.write(path, changed);
}
