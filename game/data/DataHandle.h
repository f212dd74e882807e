#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/fwd.h>

#include "data/CardslotDataHandle.h"
#include "data/DataCommit.h"
#include "data/SpinnerModel.h"
#include "data/TableCache.h"
#include "engine/base/Value.h"
#include "engine/network/HttpRequest.h"

/// The one way to the player's stored state: the preferences store and the tables in the
/// writable directory. Every read goes to the store or re-reads the whole file (seeing the
/// changes of an open or a waiting commit first); every change is written at once, or waits in
/// the journal while another program holds the store. Main thread only.
class DataHandle {
public:
    static DataHandle* getInstance();

    // Commits. Every change is one commit, or part of the commit of an open CommitScope; a kill
    // at any instant leaves a commit wholly done or not at all. While the preferences store is
    // unavailable nothing is written (a refused commit logs one line and changes nothing).

    /// Opens a commit, or joins the one open; use CommitScope rather than calling these.
    void beginCommit();
    /// Ends the innermost commit; the outermost stores everything. False when that failed.
    bool endCommit();
    /// Completes a commit that a kill interrupted and deletes the temporaries kills left, as at
    /// start; runs by itself before the first read or write in each writable directory.
    void recoverStoredState();
    /// The preferences store is open (it is tried again, after a pause, when it was not).
    bool isStoreAvailable();
    /// Whether the Home screen may start a new game (the reset and the guide): only when the
    /// store is open and the guide really unfinished.
    bool mayStartNewGame();
    /// When the store was damaged and started afresh this run while the tables show a game in
    /// progress, marks the guide done and the app as opened before, so that neither the welcome
    /// pages nor a new game replace the tables. Logs that the preferences were lost. For start-up,
    /// before the first-open check.
    void checkLostPreferences();
    /// Folds the preferences' write-ahead log into their file: on going to the background and on exit.
    void checkpointStore();
    /// A commit waits for the store, which another program holds; it is tried again every
    /// quarter of a second, and every newer commit joins it.
    bool hasWaitingCommit() const { return pending_.waiting(); }
    /// A flag of the preferences store that the platform bridge keeps ("AppFirstOpen",
    /// "isBoxOpen"), read and written like every key here: through the open commit.
    bool getStoredFlag(const char* key, bool defaultValue);
    void setStoredFlag(const char* key, bool value);

    // Server time and the time between two stamps. A stamp is local time, "Y-M-D H:M:S".

    /// Gets the reply body parsed as JSON; null on any failure.
    using RequestCallback = std::function<void(const engine::Value& reply)>;
    /// Sends one request to `url` (no extra headers, no body; `params` is not used), at once
    /// when `immediate`, otherwise queued. `callback` runs exactly once on the main thread:
    /// with the reply, or at once with null (log "未连接网络") when there is no network.
    void request(const std::string& url, const std::map<std::string, std::string>& params, RequestCallback callback,
                 engine::HttpRequest::Method method, bool immediate);
    /// Asks the server-time service (base URL: $WHIRLIGO_TIME_URL, else the build's setting;
    /// trusted authority: $WHIRLIGO_TIME_CA, else the system's) and calls `callback` once with
    /// its "DateTime", or with empty text when no time could be had. An empty callback: no request.
    void requestServerTime(std::function<void(const std::string& dateTime)> callback);
    /// The engine clock's local date and time without leading zeros, e.g. "2021-3-5 9:5:3".
    std::string getCurrentSystemTime();
    /// `time1` minus `time2` in seconds, both read as local time (daylight saving as the system
    /// rules for each date); 0 when either is empty.
    double getDifTime(const std::string& time1, const std::string& time2);

    /// `amount` in unit notation as drawing tokens, in reading order: up to three leading
    /// digits, then ".", two truncated decimals and a unit ("k", "m", "b", "kb", "aa", "ab");
    /// amounts up to 999 exactly, digit by digit; amounts below 10 (all negative ones too) as
    /// one token of their whole text. 1999 gives 1 . 9 9 k.
    std::vector<std::string> getConvertByNum(std::int64_t amount);

    // Preferences. Every setter writes its key and flushes the store before it returns.
    // Amount setters refuse negative arguments and keep the stored value; the held-amount
    // setters raise the matching lifetime total by an increase, before storing the amount.

    /// "_currentSpinnerId": the main spinner's id; empty when none was stored.
    std::string getCurrentSpinnerId();
    void setCurrentSpinnerId(const std::string& spinnerId);
    /// "currentBoxNum": boxes held; a rise adds to the lifetime box total.
    int getCurrentBoxNum();
    void setCurrentBoxNum(int boxes);
    /// "_spinner_all_gold": gold held, whole (stored as a double, truncated toward zero); a rise
    /// adds to the lifetime gold. Negative or non-finite amounts log "数值越界" and are refused.
    std::int64_t getAllSpinnerGold();
    void setAllSpinnerGold(double gold);
    /// "_CurrentDiamondNum": diamonds held; a rise adds to the lifetime diamond total.
    int getCurrentDiamondNum();
    void setCurrentDiamondNum(int diamonds);
    /// "_GoldPropNum": gold props ("double money") held.
    int getCurrentGoldPropNum();
    void setCurrentGoldPropNum(int props);
    /// "_AutoSpeedPropNum": speed props ("double speed") held.
    int getCurrentAutoSpeedPropNum();
    void setCurrentAutoSpeedPropNum(int props);
    /// "_GoldPropTime": seconds left of the running gold prop; 0 when none runs.
    int getCurrentGoldPropTime();
    void setCurrentGoldPropTime(int seconds);
    /// "_AutoSpeedPropTime": seconds left of the running speed prop; 0 when none runs.
    int getCurrentAutoSpeedPropTime();
    void setCurrentAutoSpeedPropTime(int seconds);
    /// "_AllCircleNum": revolutions of the main spinner; negative or non-finite: "数值越界".
    double getAllCircleNum();
    void setAllCircleNum(double circles);
    /// "_HistoryAllGoldNum": lifetime gold; negative or non-finite: "_GoldNum:%f<0".
    std::int64_t getHistoryAllGoldNum();
    void setHistoryAllGoldNum(double gold);
    /// "HistoryAllDiamondNum": lifetime diamonds; negative or non-finite: "_DiamondNum:%f<0".
    std::int64_t getHistoryAllDiamondNum();
    void setHistoryAllDiamondNum(double diamonds);
    /// "HistoryAllBoxNum": lifetime boxes; negative or non-finite: "_BoxNum:%f<0".
    std::int64_t getHistoryAllBoxNum();
    void setHistoryAllBoxNum(double boxes);
    /// "_IsFirstBuy".
    bool getIsFirstBuy();
    void setIsFirstBuy(bool bought);
    /// "_IsOnceBuyFiveHDiamond": the 500-diamond pack was bought once.
    bool getIsOnceBuyFiveHDiamond();
    void setIsOnceBuyFiveHDiamond(bool bought);
    /// "_ServerTime": date-time text of the latest time stamp. It never moves back: a stamp
    /// earlier than the stored one, or no stamp at all, is not stored (logged).
    std::string getServerTime();
    void setServerTime(const std::string& dateTime);
    /// "_isGuideFinish".
    bool getIsGuideFinish();
    void setIsGuideFinish(bool finished);
    /// "_IsPlayMusic".
    bool getIsPlayMusic();
    void setIsPlayMusic(bool on);
    /// "_IsPlayEffect": sound effects on.
    bool getIsPlayEffect();
    void setIsPlayEffect(bool on);
    /// "_TodayWatchVideoAdTimes": rewarded videos watched today.
    int getTodayWatchVideoAdTimes();
    void setTodayWatchVideoAdTimes(int times);
    /// "_LastDayOpenData": day of the month (1 to 31) the Home screen was last entered.
    int getLastDayOpenData();
    void setLastDayOpenData(int day);
    /// "_HangUpProfit": offline profit collected but not yet paid.
    int getHangUpProfit();
    void setHangUpProfit(int profit);

    /// How many spinners of the catalogue are unlocked.
    int getCurrentUnLockSpinnerNum();
    /// "CurLanguage" of the writable Language.plist; 1 when the file, the entry or its
    /// integer type is missing.
    int getLanguageIndex();
    /// The writable Language.plist as the next start will find it; empty when it cannot be read.
    engine::ValueMap getLanguageTable();
    /// Stores `index` as "CurLanguage" of the writable Language.plist, one commit; a file
    /// without its folder list takes the shipped one.
    void setLanguageIndex(int index);
    /// The first start's copy of the shipped Language.plist, in the language `index`.
    void copyLanguageFile(int index);
    /// A writable Language.plist that is missing, unreadable or lacks its folder list comes back
    /// from its last good copy, or else from the shipped one; a readable "CurLanguage" is kept.
    void repairLanguageFile();
    /// A new game: deletes the player's keys, turns music and effects on and deletes the
    /// working tables, which the next read copies from the defaults again; one commit. Refused,
    /// with a log line, while the store is unavailable.
    void resetAllData();

    // Spinner catalogue, SpinnerModel.plist, keyed by spinner id ("10001" upward).

    /// One field of one spinner; null when the spinner or the field is not there.
    engine::Value getSpinnerInfoFromPlist(const std::string& spinnerId, const std::string& key);
    /// Every spinner in number order from 10001, up to the first gap.
    std::vector<SpinnerModel> getSpinnerAllInfoFromPlist();
    /// Replaces one existing field of one spinner and writes the file; never adds a field.
    void setSpinnerInfoToPlist(const std::string& spinnerId, const std::string& key, const engine::Value& value);

    // Card slots (Cardslot.plist, "Cardslot_1" for position 0) and backpack cells
    // (Backpack.plist, "backpack_0" for position 0, standing for spinner 10001).

    /// The slots from position 0 up to the first missing entry.
    std::vector<CardslotDataHandle> getCardslotInfoFromPlist();
    /// Replaces one existing key of the slot at `position` (from 0) and writes the file.
    void setCardslotInfoToPlist(int position, const std::string& key, const engine::Value& value);
    /// The backpack cells from position 0 up to the first missing entry.
    std::vector<CardslotDataHandle> getBackpackInfoFromPlist();
    /// Replaces one existing key of the backpack cell at `position` (from 0) and writes the file.
    void setBackpackInfoToPlist(int position, const std::string& key, const engine::Value& value);
    /// Stores every spinner's number (as an integer) in the "currentSlotSpinnerId" of the cell
    /// at its catalogue position; cells the table lacks are left alone.
    void refreshBackpackInfoToPlist();
    /// Appends `entry` (a dictionary) as the next cell; false when its spinner already has a
    /// cell, the next key is taken or the table cannot be read.
    bool addBackpackInfoToPlist(const engine::Value& entry);
    /// The slots of the read-only "res/json/Cardslot.json"; their isCanUnLocked is false.
    std::vector<CardslotDataHandle> getCardslotInfoFromJson();

    // JSON to variant values.

    /// The file found through the search paths, parsed; null when unreadable.
    engine::Value readJson(const std::string& fileName);
    /// Parsed JSON text; null (with "string 转 json 失败") when the text is not JSON.
    engine::Value valueFromJsonString(const std::string& json);
    /// null, map, vector, string, int (when it fits 32 bits), bool, double; other numbers
    /// (larger integers, reals past the double range) and values nested deeper than 256 levels
    /// give null.
    engine::Value valueFromJsonValue(const rapidjson::Value& json);

    // Achievements: Achievement.plist ("ach_" + number) and Achievement_Num.plist (one entry
    // per kind, keyed "0", "1", ..., holding the kind's current "ach_index").

    /// One key of one achievement; null when the achievement or the key is missing.
    engine::Value getAchInfoFromPlist(int achievement, const std::string& key);
    /// Replaces one existing key of one achievement and writes the file.
    void setAchInfoToPlist(int achievement, const std::string& key, const engine::Value& value);
    /// The "ach_index" of each kind in kind order, up to the first missing kind; -1 (logged) for
    /// a kind without one, which then offers no achievement.
    std::vector<int> getAchIndexNumVecFromPlist();
    /// Stores `achievement` as the "ach_index" of `kind` and writes the file.
    void setAchIndexNumToPlist(int kind, int achievement);

private:
    DataHandle() = default;
    void ensureRecovered();
    /// Schedules the retries of a waiting commit while one waits, and ends them when none does.
    void retryWaitingCommit();
    /// The shipped Language.plist; empty when it cannot be read.
    engine::ValueMap shippedLanguageTable();
    /// The key's value, staged or stored; null when absent.
    engine::Value keyValue(const char* key);
    /// Stages or commits one key; a null value deletes it.
    void setKey(const char* key, engine::Value value);
    /// The table at `path`, staged or read from its file. A file that cannot be read is moved
    /// aside and restored from its last good copy, or else from the default table.
    const engine::ValueMap& readTable(const std::string& path, bool* readable = nullptr);
    /// Stages or commits the whole table; false when its commit was refused.
    bool writeTable(const std::string& path, engine::ValueMap table);
    bool restoreTable(const std::string& path);
    /// The working tables hold more than a new game's: spinners or slots unlocked.
    bool tablesShowProgress();
    /// Writable directory + `fileName`, copied there from the default table under "res/plist/"
    /// when missing (and the default can be read).
    std::string workingCopy(const std::string& fileName);
    /// Replaces the existing `key` of the dictionary `entryKey` in the table at `path` and
    /// writes the table; logs "<what>-changeStr:<key> 不存在" when the key is missing.
    void changeEntry(const std::string& path, const std::string& entryKey, const std::string& key,
                     const engine::Value& value, const char* what);
    /// The records under `prefix` + (position + `firstNumber`) of the table at `path`.
    std::vector<CardslotDataHandle> readSlots(const std::string& path, const std::string& prefix, int firstNumber);
    engine::Value jsonToValue(const rapidjson::Value& json, int depth, bool& tooDeep);

    /// Parses of the working tables, checked against the file's bytes on every read.
    TableCache tables_;
    /// The changes of the open commit, seen by every read until it ends.
    DataCommit pending_;
    int commitDepth_ = 0;
    /// The writable directory whose interrupted commits have been completed.
    std::string recoveredDir_;
    /// Holds a default table read for a table whose removal is staged.
    engine::ValueMap scratch_;
};
