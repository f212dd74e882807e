/*
 * Gives the rest of the game typed access to the player's saved progress, combining the
 * preferences store, the writable tables and the shipped defaults. A read looks first at the
 * changes staged in `pending_`, then at the store or the table's file. A write stages its change
 * inside a commit, and only the end of the outermost commit hands the staged set to `apply`.
 * Recovery has to run for a writable directory before its store or files are used, so the
 * low-level paths call `ensureRecovered` themselves. Damaged tables are moved or copied aside and
 * rebuilt from their last good copy or the shipped default. A commit that has to wait is tried
 * again from a scheduler timer.
 */
#include "data/DataHandle.h"

#include "app/Public_universal.h"
#include "data/CommitScope.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefault.h"

namespace {

// Fetched from the Director at each use rather than kept, so this file holds no pointer that could
// outlive a replaced service.
engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }
engine::FileUtils& files() { return engine::Director::getInstance()->getFileUtils(); }

// These four helpers treat null as "no value": an absent key and a staged deletion both give the
// fallback, while a stored 0, false or empty text is returned as it is.
int intOr(const engine::Value& v, int fallback) { return v.isNull() ? fallback : v.asInt(); }
double doubleOr(const engine::Value& v, double fallback) { return v.isNull() ? fallback : v.asDouble(); }
bool boolOr(const engine::Value& v, bool fallback) { return v.isNull() ? fallback : v.asBool(); }
std::string stringOr(const engine::Value& v, const std::string& fallback) { return v.isNull() ? fallback : v.asString(); }

// Whole amounts of a stored double, toward zero; amounts past the 64-bit range saturate
// rather than overflow the conversion.
std::int64_t wholeAmount(double stored) {
    // 2^63 is exact as a double, whereas the largest 64-bit integer, 2^63 - 1, is not and would
    // round up to it. Hence the upper test is `>=`, while -2^63 itself still fits and the lower
    // test is a strict `<`. For example, 12.9 gives 12 and -12.9 gives -12.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(stored)) return 0;
    if (stored >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (stored < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(stored);
}

// Raises a lifetime total by `rise` (above 0), stopping at the 64-bit limit; a total read at
// the limit (stored there or past it) is left as stored.
void raiseTotal(DataHandle& data, std::int64_t (DataHandle::*get)(), void (DataHandle::*set)(double),
                std::int64_t rise) {
    // The limit is tested as `total > kMost - rise`, because computing `total + rise` first could
    // overflow. When the total is capped, the conversion to double rounds kMost up to 2^63, which
    // `wholeAmount` reads back as kMost, so later rises stop at the early return.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    const std::int64_t total = (data.*get)();
    if (total == kMost) return;
    (data.*set)(static_cast<double>(total > kMost - rise ? kMost : total + rise));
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

// Serves two purposes: the reset deletes these tables, and `isGameTable` uses the same list to
// decide which unreadable files `readTable` may move aside and restore. A name added here gets
// both treatments.
constexpr const char* kResetFiles[] = {
    "Achievement_Num.plist", "Achievement.plist", "Backpack.plist", "Cardslot.plist", "SpinnerModel.plist",
};

// Deliberately absent from kResetFiles: the language survives a new game, and `readTable` leaves
// an unreadable language file in place for `repairLanguageFile` to handle.
constexpr const char* kLanguageFile = "Language.plist";
// How often a commit that waits for the store is tried again, on the scheduler under this key.
constexpr float kRetryInterval = 0.25f;
constexpr const char* kRetryKey = "DataHandle.waitingCommit";

// A table passes only when "LanguageArr" is present, is a vector and has at least one element; a
// file that parses but fails this still counts as damaged for the language functions.
bool hasLanguageList(const engine::ValueMap& table) {
    auto list = table.find("LanguageArr");
    return list != table.end() && list->second.getType() == engine::Value::Type::Vector &&
           !list->second.asValueVector().empty();
}

// Compares the file name alone, so the directory in `path` plays no part; the match is exact,
// including case.
bool isGameTable(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    for (const char* table : kResetFiles) {
        if (name == table) return true;
    }
    return false;
}

// Counts the entries of `table` whose `flag` is set.
int countFlags(const engine::ValueMap& table, const char* flag) {
    int count = 0;
    for (const auto& [key, entry] : table) count += engine::valueAt(entry.asValueMap(), flag).asBool() ? 1 : 0;
    return count;
}

}  // namespace

DataHandle* DataHandle::getInstance() {
    // Created on the first call and never deleted, so no destructor runs at exit while other code
    // may still reach it.
    static DataHandle* instance = new DataHandle();
    return instance;
}

std::string DataHandle::getCurrentSpinnerId() { return stringOr(keyValue("_currentSpinnerId"), ""); }
void DataHandle::setCurrentSpinnerId(const std::string& spinnerId) { setKey("_currentSpinnerId", spinnerId); }

int DataHandle::getCurrentBoxNum() { return intOr(keyValue("currentBoxNum"), 0); }

// Zero is accepted and a negative count is ignored silently. With 3 boxes held, setting 5 raises
// the lifetime total by 2 and then stores 5; setting 1 afterwards stores 1 and leaves the total
// alone, so spending never lowers it.
void DataHandle::setCurrentBoxNum(int boxes) {
    if (boxes < 0) return;
    // Holds the total and the amount in one commit; without it each inner `setKey` would be stored
    // separately, and a kill between them could leave the total raised but the boxes not.
    CommitScope commit;
    // Has to be read before the new amount is staged, since reads see staged values and the
    // difference would then be 0.
    const int current = getCurrentBoxNum();
    if (current < boxes) {
        raiseTotal(*this, &DataHandle::getHistoryAllBoxNum, &DataHandle::setHistoryAllBoxNum,
                   std::int64_t{boxes} - current);
    }
    setKey("currentBoxNum", boxes);
}

std::int64_t DataHandle::getAllSpinnerGold() { return wholeAmount(doubleOr(keyValue("_spinner_all_gold"), 0)); }

void DataHandle::setAllSpinnerGold(double gold) {
    // Checked before the commit opens, so a refused amount touches neither the balance nor the
    // lifetime total.
    if (refusedAmount(gold)) {
        engine::warn("数值越界");
        return;
    }
    CommitScope commit;
    const std::int64_t current = getAllSpinnerGold();
    if (static_cast<double>(current) < gold) {
        // The rise is worked out in double because `gold` arrives as one. With 100 held, setting
        // 150 adds 50 to the lifetime gold; setting 80 skips this step.
        setHistoryAllGoldNum(static_cast<double>(getHistoryAllGoldNum()) + (gold - static_cast<double>(current)));
    }
    setKey("_spinner_all_gold", gold);
}

int DataHandle::getCurrentDiamondNum() { return intOr(keyValue("_CurrentDiamondNum"), 0); }

// Follows the same pattern as the boxes: read the old amount, raise the lifetime total by the
// increase only, then stage the new amount, all in one commit.
void DataHandle::setCurrentDiamondNum(int diamonds) {
    if (diamonds < 0) return;
    CommitScope commit;
    const int current = getCurrentDiamondNum();
    if (current < diamonds) {
        raiseTotal(*this, &DataHandle::getHistoryAllDiamondNum, &DataHandle::setHistoryAllDiamondNum,
                   std::int64_t{diamonds} - current);
    }
    setKey("_CurrentDiamondNum", diamonds);
}

int DataHandle::getCurrentGoldPropNum() { return intOr(keyValue("_GoldPropNum"), 0); }
void DataHandle::setCurrentGoldPropNum(int props) {
    if (props >= 0) setKey("_GoldPropNum", props);
}

int DataHandle::getCurrentAutoSpeedPropNum() { return intOr(keyValue("_AutoSpeedPropNum"), 0); }
void DataHandle::setCurrentAutoSpeedPropNum(int props) {
    if (props >= 0) setKey("_AutoSpeedPropNum", props);
}

int DataHandle::getCurrentGoldPropTime() { return intOr(keyValue("_GoldPropTime"), 0); }
void DataHandle::setCurrentGoldPropTime(int seconds) {
    if (seconds >= 0) setKey("_GoldPropTime", seconds);
}

int DataHandle::getCurrentAutoSpeedPropTime() { return intOr(keyValue("_AutoSpeedPropTime"), 0); }
void DataHandle::setCurrentAutoSpeedPropTime(int seconds) {
    if (seconds >= 0) setKey("_AutoSpeedPropTime", seconds);
}

// Returned with its fraction, unlike the gold and lifetime totals, which go through `wholeAmount`.
double DataHandle::getAllCircleNum() { return doubleOr(keyValue("_AllCircleNum"), 0); }

void DataHandle::setAllCircleNum(double circles) {
    if (refusedAmount(circles)) {
        engine::warn("数值越界");
        return;
    }
    setKey("_AllCircleNum", circles);
}

std::int64_t DataHandle::getHistoryAllGoldNum() { return wholeAmount(doubleOr(keyValue("_HistoryAllGoldNum"), 0)); }

void DataHandle::setHistoryAllGoldNum(double gold) {
    if (refusedAmount(gold)) {
        engine::warn("_GoldNum:%f<0", gold);
        return;
    }
    setKey("_HistoryAllGoldNum", gold);
}

std::int64_t DataHandle::getHistoryAllDiamondNum() {
    return wholeAmount(doubleOr(keyValue("HistoryAllDiamondNum"), 0));
}

void DataHandle::setHistoryAllDiamondNum(double diamonds) {
    if (refusedAmount(diamonds)) {
        engine::warn("_DiamondNum:%f<0", diamonds);
        return;
    }
    setKey("HistoryAllDiamondNum", diamonds);
}

std::int64_t DataHandle::getHistoryAllBoxNum() { return wholeAmount(doubleOr(keyValue("HistoryAllBoxNum"), 0)); }

void DataHandle::setHistoryAllBoxNum(double boxes) {
    if (refusedAmount(boxes)) {
        engine::warn("_BoxNum:%f<0", boxes);
        return;
    }
    setKey("HistoryAllBoxNum", boxes);
}

bool DataHandle::getIsFirstBuy() { return boolOr(keyValue("_IsFirstBuy"), false); }
void DataHandle::setIsFirstBuy(bool bought) { setKey("_IsFirstBuy", bought); }

bool DataHandle::getIsOnceBuyFiveHDiamond() { return boolOr(keyValue("_IsOnceBuyFiveHDiamond"), false); }
void DataHandle::setIsOnceBuyFiveHDiamond(bool bought) { setKey("_IsOnceBuyFiveHDiamond", bought); }

std::string DataHandle::getServerTime() { return stringOr(keyValue("_ServerTime"), ""); }

bool DataHandle::getIsGuideFinish() { return boolOr(keyValue("_isGuideFinish"), false); }
void DataHandle::setIsGuideFinish(bool finished) { setKey("_isGuideFinish", finished); }

bool DataHandle::getIsPlayMusic() { return boolOr(keyValue("_IsPlayMusic"), false); }
void DataHandle::setIsPlayMusic(bool on) { setKey("_IsPlayMusic", on); }

bool DataHandle::getIsPlayEffect() { return boolOr(keyValue("_IsPlayEffect"), false); }
void DataHandle::setIsPlayEffect(bool on) { setKey("_IsPlayEffect", on); }

int DataHandle::getTodayWatchVideoAdTimes() { return intOr(keyValue("_TodayWatchVideoAdTimes"), 0); }
void DataHandle::setTodayWatchVideoAdTimes(int times) { setKey("_TodayWatchVideoAdTimes", times); }

int DataHandle::getLastDayOpenData() { return intOr(keyValue("_LastDayOpenData"), 0); }
void DataHandle::setLastDayOpenData(int day) { setKey("_LastDayOpenData", day); }

int DataHandle::getHangUpProfit() { return intOr(keyValue("_HangUpProfit"), 0); }
void DataHandle::setHangUpProfit(int profit) { setKey("_HangUpProfit", profit); }

// Counted from the catalogue on each call, so there is no stored counter to keep in step when a
// spinner is unlocked.
int DataHandle::getCurrentUnLockSpinnerNum() {
    int unlocked = 0;
    for (const SpinnerModel& spinner : getSpinnerAllInfoFromPlist()) unlocked += spinner.isUnLocked ? 1 : 0;
    return unlocked;
}

int DataHandle::getLanguageIndex() {
    const std::string path = files().getWritablePath() + "Language.plist";
    engine::log("语言文件路径%s", path.c_str());
    const engine::ValueMap& language = readTable(path);
    auto index = language.find("CurLanguage");
    // The type must be Integer; a "CurLanguage" stored as the text "2" is not converted and gives
    // 1.
    if (index == language.end() || index->second.getType() != engine::Value::Type::Integer) return 1;
    return index->second.asInt();
}

void DataHandle::resetAllData() {
    // Tested before anything is staged, so a refused reset leaves no half-built commit behind.
    if (!isStoreAvailable()) {
        engine::warn("DataHandle: the preferences store is unavailable; the new-game reset does not run");
        return;
    }
    CommitScope commit;
    // A null stages a deletion, after which the getters return their fallbacks. Keys missing from
    // the list keep their values, for instance "_TodayWatchVideoAdTimes" and "_LastDayOpenData".
    for (const char* key : kResetKeys) setKey(key, engine::Value());
    // The getters fall back to false when the key is absent, so sound has to be switched on
    // explicitly.
    setIsPlayMusic(true);
    setIsPlayEffect(true);
    const std::string dir = files().getWritablePath();
    // Only staged here; until the commit ends, `readTable` answers for these files with the
    // shipped defaults, so code running inside the same commit already sees a new game.
    for (const char* file : kResetFiles) pending_.stageRemoval(dir + file);
}

engine::ValueMap DataHandle::getLanguageTable() {
    const std::string path = files().getWritablePath() + kLanguageFile;
    bool removed = false;
    // A staged table counts as present even when its file does not exist yet, so the disk is asked
    // only when nothing is staged.
    if (!pending_.stagedTable(path, removed) && !files().isFileExist(path)) return {};
    return readTable(path);
}

engine::ValueMap DataHandle::shippedLanguageTable() {
    return files().getValueMapFromFile(std::string("res/") + kLanguageFile);
}

void DataHandle::setLanguageIndex(int index) {
    engine::ValueMap table = getLanguageTable();
    // A file that lost its folder list would keep every worded picture in the fallback.
    if (!hasLanguageList(table)) {
        // Taken before the table is replaced. The index operator inserts a null for a missing
        // entry, which is why the result is tested before it is carried over.
        const engine::Value current = table["CurLanguage"];
        table = shippedLanguageTable();
        if (!current.isNull()) table["CurLanguage"] = current;
    }
    table["CurLanguage"] = engine::Value(index);
    if (!writeTable(files().getWritablePath() + kLanguageFile, std::move(table))) {
        engine::warn("cannot store the language in %s", (files().getWritablePath() + kLanguageFile).c_str());
    }
}

void DataHandle::copyLanguageFile(int index) {
    engine::ValueMap table = shippedLanguageTable();
    // Stops before the index is set, since an empty table plus "CurLanguage" would be written as a
    // language file with no folder list.
    if (table.empty()) {
        engine::warn("DataHandle: the shipped '%s' is missing or unreadable; no language file is written", kLanguageFile);
        return;
    }
    table["CurLanguage"] = engine::Value(index);
    writeTable(files().getWritablePath() + kLanguageFile, std::move(table));
}

void DataHandle::repairLanguageFile() {
    const std::string path = files().getWritablePath() + kLanguageFile;
    bool removed = false;
    const bool present = pending_.stagedTable(path, removed) != nullptr || files().isFileExist(path);
    bool readable = false;
    // When the file is missing, `readable` stays false and `current` stays empty, so the code
    // below needs no separate case for it.
    const engine::ValueMap current = present ? readTable(path, &readable) : engine::ValueMap{};
    if (readable && hasLanguageList(current)) return;

    engine::ValueMap repaired;
    const char* source = "its last good copy";
    std::string bytes;
    std::string why;
    engine::Value root;
    // The last good copy has to pass every test, including the folder list, before it is used; a
    // copy that parses but lacks the list falls through to the shipped table.
    if (files().readFile(path + DataCommit::kBackup, bytes, why) && engine::Plist::parse(bytes, root, &why) &&
        root.getType() == engine::Value::Type::Map && hasLanguageList(root.asValueMap())) {
        repaired = std::move(root.asValueMap());
    } else {
        source = "the shipped one";
        repaired = shippedLanguageTable();
    }
    if (!hasLanguageList(repaired)) {
        engine::warn("DataHandle: '%s' is missing or damaged and the shipped one cannot be read; it is not repaired",
                     path.c_str());
        return;
    }
    // The player's choice comes from the damaged table and overrides the one in the replacement.
    // Only an integer is carried over; otherwise the replacement's own value stands.
    auto choice = current.find("CurLanguage");
    if (choice != current.end() && choice->second.getType() == engine::Value::Type::Integer) {
        repaired["CurLanguage"] = choice->second;
    }
    // The order matters: a missing file is also unreadable, so absence is tested first, and the
    // last text remains for a file that parsed but has no list.
    const char* fault = !present ? "is missing" : !readable ? "cannot be read" : "lacks its folder list";
    if (present && !readable) {
        // The first free name is taken: ".corrupt", then ".corrupt2", ".corrupt3" and so on, so an
        // earlier damaged file is not overwritten.
        std::string aside = path + ".corrupt";
        for (int n = 2; files().isFileExist(aside); ++n) aside = path + ".corrupt" + std::to_string(n);
        std::error_code ec;
        // Copied rather than moved, so the original stays in place until the commit replaces it.
        // The error_code form keeps a failed copy from throwing, and the repair goes on without
        // it.
        std::filesystem::copy_file(path, aside, ec);
    }
    engine::warn("DataHandle: '%s' %s; restored from %s", path.c_str(), fault, source);
    writeTable(path, std::move(repaired));
}

bool DataHandle::getStoredFlag(const char* key, bool defaultValue) { return boolOr(keyValue(key), defaultValue); }

void DataHandle::setStoredFlag(const char* key, bool value) { setKey(key, value); }

void DataHandle::beginCommit() { ++commitDepth_; }

bool DataHandle::endCommit() {
    // With two commits open, the first call lowers the depth from 2 to 1 and returns true with
    // nothing stored yet; the second reaches 0 and goes on to `apply`. The `> 0` test keeps the
    // depth from going negative on an unmatched call.
    if (commitDepth_ > 0 && --commitDepth_ > 0) return true;
    // A journal left by an interrupted run has to be taken in before this commit writes its own.
    ensureRecovered();
    const bool stored = pending_.apply(files().getWritablePath(), files(), store());
    // Called after every outermost commit, because `apply` may have left a commit waiting, which
    // needs the timer, or may have stored the one that was waiting, which ends it.
    retryWaitingCommit();
    return stored;
}

void DataHandle::retryWaitingCommit() {
    auto& scheduler = engine::Director::getInstance()->getScheduler();
    if (!pending_.waiting()) {
        if (scheduler.isScheduled(kRetryKey, nullptr)) scheduler.unschedule(kRetryKey, nullptr);
        return;
    }
    // At most one timer runs, however many commits join the waiting one; scheduling anew on each
    // commit could keep pushing the retry back.
    if (scheduler.isScheduled(kRetryKey, nullptr)) return;
    scheduler.schedule(
        [](float) {
            DataHandle* data = getInstance();
            // Inside an open commit the waiting one is tried when that ends.
            if (data->commitDepth_ > 0) return;
            // The waiting journal belongs to the recovered directory, so nothing is retried while
            // the writable path points elsewhere.
            if (files().getWritablePath() == data->recoveredDir_) {
                data->pending_.retryWaiting(data->recoveredDir_, store());
            }
            // Removes the timer once nothing waits; while something still waits it finds the timer
            // scheduled and returns.
            data->retryWaitingCommit();
        },
        nullptr, kRetryInterval, kRetryKey);
}

void DataHandle::recoverStoredState() {
    // Recorded even if the recovered commit ends up waiting for the store: the timer then takes
    // over, and `ensureRecovered` does not repeat the recovery for this directory.
    recoveredDir_ = files().getWritablePath();
    pending_.recover(recoveredDir_, files(), store());
    retryWaitingCommit();
}

void DataHandle::ensureRecovered() {
    // `recoveredDir_` starts empty, so the first access triggers recovery, and a change of
    // writable directory triggers it again; otherwise this costs one string comparison.
    if (files().getWritablePath() != recoveredDir_) recoverStoredState();
}

bool DataHandle::isStoreAvailable() {
    ensureRecovered();
    return store().isAvailable();
}

bool DataHandle::mayStartNewGame() {
    if (!isStoreAvailable()) {
        engine::warn("DataHandle: the preferences store is unavailable; no new game is started");
        return false;
    }
    // Has to come before the guide flag is read, because it may set that flag when the preferences
    // were lost. Reversed, a lost flag would read as false and allow a reset over a game in
    // progress.
    checkLostPreferences();
    return !getIsGuideFinish();
}

void DataHandle::checkLostPreferences() {
    if (!isStoreAvailable()) return;
    // Damage alone is enough to go on. A store that merely started empty must also still hold no
    // keys and have no commit waiting, since either of those shows that preferences have been made
    // since.
    const bool damaged = store().startedAfresh();
    // A store made this run beside tables of a game in progress was lost (deleted, emptied, a
    // backup restored without it), not begun by a new player.
    if (!damaged && !(store().startedEmpty() && store().holdsNoKeys() && !pending_.waiting())) return;
    const char* why = damaged ? "their file was damaged" : "their file was missing or empty";
    // The null test asks whether the guide key exists, not whether it is true: a stored false is a
    // real answer and is left alone. Without progress in the tables, an empty store is just a new
    // player, so only damage is logged.
    if (!keyValue("_isGuideFinish").isNull() || !tablesShowProgress()) {
        if (damaged) engine::warn("DataHandle: the preferences were lost (%s)", why);
        return;
    }
    engine::warn("DataHandle: the preferences were lost (%s); the tables show a game in progress, so they are kept "
                 "and the guide counts as done",
                 why);
    CommitScope commit;
    setIsGuideFinish(true);
    Public_universal::getInstance()->setFirstOpen(false);
}

// Compares unlock counts with the shipped defaults, because a new game already has whatever those
// unlock. If the default unlocks 1 spinner, a working table with 1 shows no progress and one with
// 2 does; either table is enough.
bool DataHandle::tablesShowProgress() {
    for (const auto& [table, flag] : {std::pair{"SpinnerModel.plist", "SpinnerIsUnLocked"},
                                      std::pair{"Cardslot.plist", "isSlotUnLocked"}}) {
        const std::string path = files().getWritablePath() + table;
        // A missing table proves nothing about progress, so it is skipped rather than read.
        if (!files().isFileExist(path)) continue;
        const int now = countFlags(readTable(path), flag);
        if (now > countFlags(files().getValueMapFromFile(std::string("res/plist/") + table), flag)) return true;
    }
    return false;
}

void DataHandle::checkpointStore() { store().checkpoint(); }

engine::Value DataHandle::keyValue(const char* key) {
    engine::Value value;
    // A staged deletion returns here with null; going on to the store would bring the old value
    // back.
    if (pending_.stagedKey(key, value)) return value;
    ensureRecovered();
    return store().getValueForKey(key);
}

void DataHandle::setKey(const char* key, engine::Value value) {
    // Outside any commit this scope is the outermost one, so the key is stored when it closes;
    // inside one it only joins, and the store is written later.
    CommitScope commit;
    pending_.stageKey(key, std::move(value));
}

// The returned reference points into the staged tables, `scratch_` or the cache, so callers copy
// the table before changing it. `readable` reports whether real content was found, which an empty
// map alone cannot tell.
const engine::ValueMap& DataHandle::readTable(const std::string& path, bool* readable) {
    bool removed = false;
    if (const engine::ValueMap* staged = pending_.stagedTable(path, removed)) {
        if (readable) *readable = true;
        if (!removed) return *staged;
        // `scratch_` keeps the default alive after the return; the next read of a table staged for
        // removal overwrites it.
        scratch_ = files().getValueMapFromFile("res/plist/" + std::filesystem::path(path).filename().string());
        return scratch_;
    }
    ensureRecovered();
    bool ok = false;
    const engine::ValueMap& table = tables_.read(path, &ok);
    // Tested from left to right, so `restoreTable`, which moves the file, runs only for an
    // unreadable game table that really exists. A missing file is not damage and simply returns
    // with `readable` false.
    if (ok || !isGameTable(path) || !files().isFileExist(path) || !restoreTable(path)) {
        if (readable) *readable = ok;
        return table;
    }
    // After a restore the path holds either the last good copy or nothing; `workingCopy` returns
    // the first as it is and creates the second from the default.
    return tables_.read(workingCopy(std::filesystem::path(path).filename().string()), readable);
}

// Opens and closes the commit by hand because the result of `endCommit` is needed. Inside an outer
// commit, true means only that the table is staged.
bool DataHandle::writeTable(const std::string& path, engine::ValueMap table) {
    beginCommit();
    pending_.stageTable(path, std::move(table));
    return endCommit();
}

// Moved aside, not deleted: the damaged file may still hold what someone needs.
bool DataHandle::restoreTable(const std::string& path) {
    std::string aside = path + ".corrupt";
    for (int n = 2; files().isFileExist(aside); ++n) aside = path + ".corrupt" + std::to_string(n);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        engine::warn("DataHandle: cannot move the unreadable '%s' aside: %s", path.c_str(), ec.message().c_str());
        // With the damaged file still in place, nothing may be written over it, so the caller gets
        // the unreadable result instead.
        return false;
    }
    const std::string backup = path + DataCommit::kBackup;
    std::string bytes;
    std::string why;
    engine::Value root;
    // The copy is parsed and must be a map before its bytes are written, unchanged, to the table's
    // path; a damaged copy is therefore never put in place.
    if (files().readFile(backup, bytes, why, engine::FileUtils::kMaxPropertyListBytes) &&
        engine::Plist::parse(bytes, root, &why) && root.getType() == engine::Value::Type::Map &&
        files().writeDataToFile(bytes, path)) {
        engine::warn("DataHandle: '%s' could not be read; moved it to '%s' and restored its last good copy", path.c_str(),
                     aside.c_str());
    } else {
        engine::warn("DataHandle: '%s' could not be read; moved it to '%s'; it has no good copy, so the default "
                     "table comes back", path.c_str(), aside.c_str());
    }
    // True also without a good copy: it means the path has been cleared, and the caller then fills
    // it from the default.
    return true;
}

// Returns the path in every case, even when no file could be created, so callers still have to
// cope with a failed read.
std::string DataHandle::workingCopy(const std::string& fileName) {
    const std::string path = files().getWritablePath() + fileName;
    if (files().isFileExist(path)) return path;
    const std::string source = "res/plist/" + fileName;
    const engine::ValueMap defaults = files().getValueMapFromFile(source);
    // An empty copy would stand in for the defaults for good; without one the next call tries again.
    if (defaults.empty()) {
        engine::warn("DataHandle: the default table '%s' is missing or unreadable; '%s' not created", source.c_str(),
                     path.c_str());
        return path;
    }
    // The defaults are what a missing table reads as anyway, so this is no change of state.
    tables_.write(path, defaults);
    return path;
}

// Changes one field by rewriting the whole table. An unknown entry returns silently, while an
// unknown field is logged, so a misspelt name cannot add anything to the table.
void DataHandle::changeEntry(const std::string& path, const std::string& entryKey, const std::string& key,
                             const engine::Value& value, const char* what) {
    const engine::ValueMap& table = readTable(path);
    const engine::ValueMap* fields = engine::mapAt(table, entryKey);
    if (!fields) return;
    if (engine::valueAt(*fields, key).isNull()) {
        engine::warn("%s-changeStr:%s 不存在", what, key.c_str());
        return;
    }
    // The format cannot hold a null, so storing one would delete the key.
    if (value.isNull()) {
        engine::warn("%s-changeStr:%s: a null value cannot be stored", what, key.c_str());
        return;
    }
    // Works on a copy, since `table` refers to staged or cached content that must stay unchanged
    // if the commit is refused.
    engine::ValueMap changed = table;
    changed[entryKey].asValueMap()[key] = value;
    writeTable(path, std::move(changed));
}
