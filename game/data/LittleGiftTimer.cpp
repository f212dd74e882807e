#include "data/LittleGiftTimer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <ctime>
#include <random>

#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/base/Logger.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefault.h"

namespace {

const std::string kTickKey = "callbackTime";
constexpr float kTickSeconds = 5.0f;
constexpr float kAnnounceAheadSeconds = 30.0f;

std::string timePlistPath() {
    return engine::Director::getInstance()->getFileUtils().getWritablePath() + "Time.plist";
}

// The timer writes Time.plist on its first tick: until then a missing file is an empty one, not
// a failure worth a warning.
engine::ValueMap readTimeFile(const std::string& path) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    if (!files.isFileExist(path)) return {};
    return files.getValueMapFromFile(path);
}

// As Time.plist keeps it, so that an entry written under a name XML cannot carry is found again.
std::string playerEntryName() {
    return engine::Plist::carriable(engine::Director::getInstance()->getUserDefault().getStringForKey("username", ""));
}

// Whole seconds of a count, kept inside int so that the conversion is defined.
int wholeSeconds(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    if (seconds >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(seconds);
}

void post(const std::string& eventName) {
    engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent(eventName);
}

}  // namespace

LittleGiftTimer* LittleGiftTimer::getInstance() {
    // Keeps the creator's reference for the life of the process.
    static LittleGiftTimer* instance = [] {
        auto* timer = new LittleGiftTimer();
        timer->init();
        return timer;
    }();
    return instance;
}

LittleGiftTimer* LittleGiftTimer::create() { return engine::createNode<LittleGiftTimer>(); }

void LittleGiftTimer::startschedule() {
    // Never added to a scene: entering by hand is what lets its schedule tick.
    if (!isRunning()) onEnter();
    cycleSeconds = static_cast<float>(getThisGifttime() * 60);
    elapsedSeconds = static_cast<float>(readTime());
    schedule([this](float dt) { callbackTime(dt); }, kTickSeconds, kTickKey);
}

void LittleGiftTimer::callbackTime(float dt) {
    const int today = getTodayDate();
    if (readDate() != today) elapsedSeconds = 0;
    writeDate(today);

    elapsedSeconds += dt;
    writeTime(wholeSeconds(elapsedSeconds));

    // Drawn again on every tick, so the end of a cycle moves between 300 and 600 s.
    cycleSeconds = static_cast<float>(getThisGifttime() * 60);
    if (elapsedSeconds >= cycleSeconds) {
        boxPopped = false;
        engine::log("start___To___closebox");
        stopschedule(false);
    } else if (elapsedSeconds >= cycleSeconds - kAnnounceAheadSeconds && !boxPopped) {
        engine::log("popBOXSprite");
        popBOXSprite(0);
        boxPopped = true;
    }
}

void LittleGiftTimer::popBOXSprite(float) {
    engine::log("弹出宝箱");
    post("_SPINNER_LITTLEGIFTBOX");
}

void LittleGiftTimer::stopschedule(bool) {
    unschedule(kTickKey);
    if (isRunning()) onExit();
    elapsedSeconds = 0;
    writeTime(0);
    if (!Public_universal::getInstance()->getIsBoxOpen()) {
        engine::log("箱子消失");
        post("_SPINNER_CLOSEGIFTBOX");
    }
    startschedule();
}

int LittleGiftTimer::getThisGifttime() {
    const std::vector<int> drawn = RandomNum(5, 10, 1);
    const int minutes = drawn.empty() ? 5 : drawn.front();
    engine::log("本轮宝箱时间：%d", minutes);
    return minutes;
}

std::vector<int> LittleGiftTimer::RandomNum(int low, int high, int count) {
    std::vector<int> result;
    // 64-bit, so that extreme bounds cannot overflow.
    const std::int64_t span = std::int64_t{high} + 1 - low;
    if (span < count || count <= 0) return result;
    // Seeded once per call, not before every draw: a generator reseeded with the same second
    // would repeat its value, and the redraw of a duplicate would never end.
    std::mt19937 generator(static_cast<std::uint32_t>(engine::Director::getInstance()->clock().seconds()));
    result.reserve(static_cast<std::size_t>(count));
    while (result.size() < static_cast<std::size_t>(count)) {
        const int value = static_cast<int>(low + static_cast<std::int64_t>(generator() % static_cast<std::uint64_t>(span)));
        if (std::find(result.begin(), result.end(), value) == result.end()) result.push_back(value);
    }
    return result;
}

int LittleGiftTimer::getTodayDate() {
    const auto now = static_cast<std::time_t>(engine::Director::getInstance()->clock().seconds());
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int LittleGiftTimer::readTime() {
    const std::int64_t stored = readTimePlist("UnitTime").asInt64();
    if (stored < 0) {
        engine::warn("Time.plist: UnitTime %lld below 0, counted as 0", static_cast<long long>(stored));
        return 0;
    }
    return static_cast<int>(std::min<std::int64_t>(stored, INT_MAX));
}

void LittleGiftTimer::writeTime(int seconds) { writeTimePlist("UnitTime", seconds); }

int LittleGiftTimer::readDate() {
    const std::int64_t stored = readTimePlist("UnitDate").asInt64();
    return static_cast<int>(std::clamp<std::int64_t>(stored, INT_MIN, INT_MAX));
}

void LittleGiftTimer::writeDate(int date) { writeTimePlist("UnitDate", date); }

engine::Value LittleGiftTimer::readTimePlist(const std::string& key) {
    const engine::ValueMap file = readTimeFile(timePlistPath());
    return engine::valueAt(engine::valueAt(file, playerEntryName()).asValueMap(), key);
}

void LittleGiftTimer::writeTimePlist(const std::string& key, const engine::Value& value) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    const std::string path = timePlistPath();
    engine::ValueMap file = readTimeFile(path);
    // A missing entry, or one that is not a dictionary, starts empty.
    engine::ValueMap& entry = file[playerEntryName()].asValueMap();
    entry[key] = value;
    files.writeValueMapToFile(file, path);
}

bool LittleGiftTimer::readSongIsPlaying() {
    const engine::Value stored = readTimePlist("SongStatus");
    return stored.getType() == engine::Value::Type::String && stored.asString() == "true";
}

void LittleGiftTimer::writeSongIsPlaying(bool playing) { writeTimePlist("SongStatus", playing ? "true" : "false"); }
