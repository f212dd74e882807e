/*
 * Runs the gift box timer on a clock the tests set, and checks the count it keeps, the file it
 * stores that count in and the events it posts. The usual path is to store an entry, call
 * startschedule, which loads the count, and let a tick add its seconds, announce or end the cycle
 * and write the entry back. The tests then read the file on their own and compare it with the
 * timer's getters. The fixed clock is shared state: it decides both the day and the length of a
 * cycle, so it must be set before the tick that depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "app/Public_universal.h"
#include "data/LittleGiftTimer.h"
#include "engine/base/Director.h"
#include "engine/base/RefPtr.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/Stage.h"

namespace {

using engine::Value;
using engine::ValueMap;

const std::string kAnnounce = "_SPINNER_LITTLEGIFTBOX";
const std::string kClose = "_SPINNER_CLOSEGIFTBOX";

// Epoch seconds of a local date and time, so that the expected dates hold in any time zone.
double localEpoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so December 2021 goes in as 121 and 11.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative flag lets mktime work out whether daylight saving applies. With 0, a summer time
    // would come out an hour late where clocks change, and a case near midnight could land on the
    // next day.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

engine::Director& director() { return *engine::Director::getInstance(); }
engine::FileUtils& files() { return director().getFileUtils(); }
std::string timePlist() { return files().getWritablePath() + "Time.plist"; }

// The stored entry, read with the engine's own reader rather than the timer's.
ValueMap storedEntry(const std::string& name = "") {
    // The file maps a player's name to that player's entry. The default empty name finds the entry
    // written while no username is set, and a name that is absent gives an empty map.
    const ValueMap file = files().getValueMapFromFile(timePlist());
    const auto it = file.find(name);
    return it == file.end() ? ValueMap{} : it->second.asValueMap();
}

// Replaces the whole file with this single entry, so a second call drops the first one's entry.
// The assertion marks the test as failed but returns only from this helper, and the caller goes
// on.
void storeEntry(const ValueMap& entry, const std::string& name = "") {
    ASSERT_TRUE(files().writeValueMapToFile(ValueMap{{name, Value(entry)}}, timePlist()));
}

// An event together with the timer's readings at the moment it was posted. They are copied because
// a later tick changes them, and the end of a cycle sets the count back to 0.
struct Posted {
    std::string name;
    float elapsed;
    float cycle;
};

class GiftTimer : public ::testing::Test {
protected:
    void SetUp() override {
        director().clock().setFixed(localEpoch(2021, 12, 9, 12, 0, 0));
        timer = LittleGiftTimer::create();
        for (const std::string& name : {kAnnounce, kClose}) {
            // The name is captured by value because the strings in the loop's list are gone once
            // the loop ends. The timer is reached through the fixture, so after a test replaces it
            // the readings come from the new one.
            director().getEventDispatcher().addCustomEventListener(name, [this, name](engine::EventCustom*) {
                posted.push_back({name, timer->getElapsedSeconds(), timer->getCycleSeconds()});
            });
        }
    }

    [[nodiscard]] int count(const std::string& name) const {
        return static_cast<int>(std::count_if(posted.begin(), posted.end(), [&](const Posted& p) { return p.name == name; }));
    }

    // Moves the fixed clock to the first second from now at which a cycle of `minutes` is drawn.
    void moveToSecondDrawing(int minutes) {
        // The draw depends on the whole second alone, so stopping the clock here makes the next
        // tick draw the same length. From noon, the 1000 tries reach 12:16:39 at most, which keeps
        // the date that the stored entries carry.
        double t = director().clock().now();
        for (int i = 0; i < 1000; ++i, t += 1) {
            director().clock().setFixed(t);
            if (timer->RandomNum(5, 10, 1) == std::vector<int>{minutes}) return;
        }
        FAIL() << "no second draws " << minutes;
    }

    // Declared first, so it is built before the timer and destroyed after it.
    testing_support::Stage stage;
    engine::RefPtr<LittleGiftTimer> timer;
    std::vector<Posted> posted;
};

TEST_F(GiftTimer, FirstStartWritesTheFileAtTheFirstTick) {
    ASSERT_FALSE(files().isFileExist(timePlist()));
    timer->startschedule();
    EXPECT_TRUE(timer->isRunning());
    // The timer ticks without being added to a scene, so changing scenes cannot remove it along
    // with a parent.
    EXPECT_EQ(timer->getParent(), nullptr);
    // The two waits stand on either side of the tick at 5 s: nothing is written at 4.9 s, and the
    // entry is there at 5.1 s.
    stage.seconds(4.9f);
    EXPECT_FALSE(files().isFileExist(timePlist()));
    stage.seconds(0.2f);
    const ValueMap entry = storedEntry();
    EXPECT_EQ(entry.at("UnitTime").asInt(), 5);
    EXPECT_EQ(entry.at("UnitDate").asInt(), 20211209);
    EXPECT_TRUE(posted.empty());
}

TEST_F(GiftTimer, StartingTwiceKeepsOneTick) {
    timer->startschedule();
    stage.seconds(2);
    timer->startschedule();
    // The total is 5.1 s from the first start. A second tick running alongside would store 10, and
    // an interval begun anew would not fire until 7 s, leaving no entry to read.
    stage.seconds(3.1f);
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), 5);
}

struct StoredCase {
    const char* what;
    int storedTime;
    int storedDate;
    int expectedTime;
};

// Runs the same first tick over entries from different days. All use 250 s, which stays under 270
// s, the earliest point at which a cycle can announce.
class GiftTimerStored : public GiftTimer, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(GiftTimerStored, FirstTickContinuesOnlyOnTheSameDay) {
    const StoredCase& c = GetParam();
    storeEntry({{"UnitTime", c.storedTime}, {"UnitDate", c.storedDate}});
    timer->startschedule();
    // Starting loads the stored count whatever its date. The day is compared only at the tick,
    // where 250 becomes 255 for today, while any other date restarts from 0 and gives 5.
    EXPECT_EQ(timer->getElapsedSeconds(), static_cast<float>(c.storedTime));
    stage.seconds(5.1f);
    const ValueMap entry = storedEntry();
    EXPECT_EQ(entry.at("UnitTime").asInt(), c.expectedTime);
    EXPECT_EQ(entry.at("UnitDate").asInt(), 20211209);
}

INSTANTIATE_TEST_SUITE_P(Days, GiftTimerStored,
                         ::testing::Values(StoredCase{"today", 250, 20211209, 255},
                                           StoredCase{"yesterday", 250, 20211208, 5},
                                           StoredCase{"tomorrow", 250, 20211210, 5},
                                           StoredCase{"no date", 250, 0, 5}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the space in a label such as "no date" has to go.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(GiftTimer, CountSurvivesARestart) {
    timer->startschedule();
    // Twelve ticks fit into 60.5 s, and 12 x 5 = 60. The half second left over is not stored, so
    // the next timer resumes at exactly 60.
    stage.seconds(60.5f);
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), 60);

    timer = LittleGiftTimer::create();  // the old timer goes, as with the process
    timer->startschedule();
    EXPECT_EQ(timer->getElapsedSeconds(), 60.0f);
    stage.seconds(5.1f);
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), 65);
}

TEST_F(GiftTimer, ANameThePropertyListCannotHoldAsItIsStillKeepsItsCount) {
    // Byte 0x01 is not allowed in XML 1.0 and 0xFF never occurs in UTF-8. The literal is split
    // because the hex escape would otherwise take in the letter e as another digit.
    director().getUserDefault().setStringForKey("username", "Jo\x01" "e\xFF");
    timer->startschedule();
    stage.seconds(60.5f);
    // Each of the two bad bytes is stored as U+FFFD, which is EF BF BD in UTF-8. The lookup has to
    // make the same replacement, or the count would be lost at the next start.
    EXPECT_EQ(storedEntry("Jo\xEF\xBF\xBD" "e\xEF\xBF\xBD").at("UnitTime").asInt(), 60);

    timer = LittleGiftTimer::create();
    timer->startschedule();
    EXPECT_EQ(timer->getElapsedSeconds(), 60.0f);
    // One entry means that the restart found the existing one and did not add another under a
    // different spelling.
    EXPECT_EQ(files().getValueMapFromFile(timePlist()).size(), 1u);
    // Written under the name it is looked up by, so nothing needs replacing any more.
    EXPECT_FALSE(std::any_of(stage.logLines().begin(), stage.logLines().end(),
                             [](const std::string& line) { return line.rfind("Plist:", 0) == 0; }));
}

TEST_F(GiftTimer, MidnightRestartsTheCount) {
    // Ticks at 23:59:56 and 00:00:01, a second clear of midnight.
    director().clock().setFixed(localEpoch(2021, 12, 9, 23, 58, 1));
    timer->startschedule();
    // By now 23 ticks have run, and 23 x 5 = 115. The 24th falls in the next three seconds, on the
    // new date, so the count drops to 0 before its 5 s are added.
    stage.seconds(119);
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), 115);
    EXPECT_EQ(storedEntry().at("UnitDate").asInt(), 20211209);
    stage.seconds(3);
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), 5);
    EXPECT_EQ(storedEntry().at("UnitDate").asInt(), 20211210);
}

// One tick near the end of a cycle. In the rows below a tick either announces, ends the cycle or
// does neither, but never announces and ends together.
struct TickCase {
    const char* what;
    int minutesDrawn;
    int secondsBeforeEnd;  // what the stored count lacks of the drawn cycle, before a 5 s tick
    bool isBoxOpen;
    bool announces;
    bool ends;
};

class GiftTimerTick : public GiftTimer, public ::testing::WithParamInterface<TickCase> {};

// The box is announced when the new count is at least the cycle less 30 s and still below the
// cycle. With 5 minutes, 264 + 5 = 269 is too early, 265 + 5 = 270 announces, and 295 + 5 = 300
// ends the cycle instead.
TEST_P(GiftTimerTick, AnnouncesThirtySecondsAheadAndEndsTheCycle) {
    const TickCase& c = GetParam();
    Public_universal::getInstance()->setIsBoxOpen(c.isBoxOpen);
    // Must come before startschedule, which loads this count. A negative value puts the count past
    // the end: 600 + 1000 = 1600.
    storeEntry({{"UnitTime", c.minutesDrawn * 60 - c.secondsBeforeEnd}, {"UnitDate", 20211209}});
    timer->startschedule();
    moveToSecondDrawing(c.minutesDrawn);
    // Drops what starting and searching for a second may have logged, so that the checks below see
    // this tick's lines alone.
    stage.clearLog();

    // Called directly rather than by running frames, so the clock stays on the second that draws
    // the wanted length.
    timer->callbackTime(5.0f);

    EXPECT_EQ(count(kAnnounce), c.announces ? 1 : 0);
    EXPECT_EQ(timer->isBoxPopped(), c.announces);
    EXPECT_EQ(stage.logged("弹出宝箱"), c.announces);
    EXPECT_EQ(stage.logged("start___To___closebox"), c.ends);
    // The end of a cycle is logged either way, but the close event is posted only while the box
    // flag is off.
    EXPECT_EQ(count(kClose), c.ends && !c.isBoxOpen ? 1 : 0);
    EXPECT_EQ(stage.logged("箱子消失"), c.ends && !c.isBoxOpen);
    // The overshoot is dropped, not carried over: 1600 + 5 against a cycle of 600 leaves 0, not
    // 1005.
    const int expected = c.ends ? 0 : c.minutesDrawn * 60 - c.secondsBeforeEnd + 5;
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), expected);
    EXPECT_EQ(timer->getElapsedSeconds(), static_cast<float>(expected));
    // A cycle that ends starts the next at once.
    EXPECT_TRUE(timer->isRunning());
    EXPECT_TRUE(timer->isScheduled("callbackTime"));

    // A second tick in the same window does not announce again.
    if (c.announces) {
        // In the row with 1 s left this tick takes 599 to 600 and ends the cycle, and in the
        // others it stays inside the window. Neither case may announce again.
        timer->callbackTime(1.0f);
        EXPECT_EQ(count(kAnnounce), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Window, GiftTimerTick,
    ::testing::Values(TickCase{"short cycle, 31 s left", 5, 36, true, false, false},
                      TickCase{"short cycle, 30 s left", 5, 35, true, true, false},
                      TickCase{"long cycle, 30 s left", 10, 35, true, true, false},
                      TickCase{"long cycle, 1 s left", 10, 6, true, true, false},
                      TickCase{"end, box flag on", 5, 5, true, false, true},
                      TickCase{"end, box flag off", 5, 5, false, false, true},
                      TickCase{"far past the end, box flag off", 10, -1000, false, false, true}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(GiftTimer, EndOfCycleClearsTheAnnouncement) {
    // 265 + 5 = 270 opens the window of a 300 s cycle, and the 30 s tick then lands exactly on its
    // end. If the popped state outlived the cycle, the next box could go unannounced.
    storeEntry({{"UnitTime", 265}, {"UnitDate", 20211209}});
    timer->startschedule();
    moveToSecondDrawing(5);
    timer->callbackTime(5.0f);
    ASSERT_TRUE(timer->isBoxPopped());
    timer->callbackTime(30.0f);
    EXPECT_FALSE(timer->isBoxPopped());
    EXPECT_EQ(timer->getElapsedSeconds(), 0.0f);
}

class GiftTimerCycles : public GiftTimer, public ::testing::WithParamInterface<bool> {};

TEST_P(GiftTimerCycles, HalfAnHourOfPlayRunsWholeCycles) {
    const bool isBoxOpen = GetParam();
    Public_universal::getInstance()->setIsBoxOpen(isBoxOpen);
    timer->startschedule();

    std::vector<double> ends;
    std::vector<int> announcementsPerCycle{0};
    double cycleStart = director().clock().now();
    float previous = 0;
    // 30 x 60 x 60 frames are 1800 s at 60 frames a second. Going one frame at a time lets each
    // event and each reset be matched to its cycle.
    for (int frame = 0; frame < 30 * 60 * 60; ++frame) {
        const std::size_t before = posted.size();
        stage.frames(1);
        for (std::size_t i = before; i < posted.size(); ++i) {
            // Counted before the check for a reset, so an announcement is credited to the cycle
            // that was running when it was posted.
            if (posted[i].name == kAnnounce) ++announcementsPerCycle.back();
        }
        // Within a cycle the count only grows, so a fall marks the end of one.
        if (timer->getElapsedSeconds() < previous) {
            const double now = director().clock().now();
            ends.push_back(now - cycleStart);
            cycleStart = now;
            announcementsPerCycle.push_back(0);
        }
        previous = timer->getElapsedSeconds();
    }

    // Even cycles of the longest length allowed, 605 s, fit twice into 1800 s.
    ASSERT_GE(ends.size(), 2u);
    for (double length : ends) {
        // The shortest cycle is 5 minutes, with 0.01 s of slack for adding up frame times. The
        // upper bound is 10 minutes plus one 5 s tick.
        EXPECT_GE(length, 300.0 - 0.01);
        EXPECT_LE(length, 605.0);
    }
    for (int n : announcementsPerCycle) EXPECT_LE(n, 1);
    int announced = 0;
    for (const Posted& p : posted) {
        if (p.name != kAnnounce) continue;
        ++announced;
        EXPECT_GE(p.elapsed, p.cycle - 30.0f);
        EXPECT_LT(p.elapsed, p.cycle);
        // The shortest cycle is 300 s, so no window can open before 300 - 30 = 270.
        EXPECT_GE(p.elapsed, 270.0f);
    }
    EXPECT_GE(announced, 1);
    // With the flag off there is one close event for each cycle that ended, and with it on there
    // is none. The log line counted next appears for each end in both runs.
    EXPECT_EQ(count(kClose), isBoxOpen ? 0 : static_cast<int>(ends.size()));
    const auto closes = std::count(stage.logLines().begin(), stage.logLines().end(), "start___To___closebox");
    EXPECT_EQ(closes, static_cast<long>(ends.size()));
}

INSTANTIATE_TEST_SUITE_P(BoxFlag, GiftTimerCycles, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BoxOpen" : "BoxClosed"; });

// The contents of a state file that holds no usable count for the current player.
struct FileCase {
    const char* what;
    const char* text;  // null: no file
};

class GiftTimerFile : public GiftTimer, public ::testing::WithParamInterface<FileCase> {};

TEST_P(GiftTimerFile, UnreadableStateCountsFromZero) {
    const FileCase& c = GetParam();
    // A null text leaves the file missing, while an empty text creates a file of no bytes.
    if (c.text) {
        ASSERT_TRUE(files().writeDataToFile(c.text, timePlist()));
    }
    // The read methods work on a timer that has not been started. Each falls back to 0 or false,
    // also for a negative count and for words where numbers belong.
    EXPECT_EQ(timer->readTime(), 0);
    EXPECT_EQ(timer->readDate(), 0);
    EXPECT_FALSE(timer->readSongIsPlaying());

    timer->startschedule();
    EXPECT_EQ(timer->getElapsedSeconds(), 0.0f);
    timer->callbackTime(5.0f);
    // The first tick replaces the bad state with an entry that can be read, so the damage does not
    // last beyond one tick.
    EXPECT_EQ(timer->readTime(), 5);
    EXPECT_EQ(timer->readDate(), 20211209);
    EXPECT_EQ(storedEntry().at("UnitTime").asInt(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, GiftTimerFile,
    ::testing::Values(
        FileCase{"missing", nullptr}, FileCase{"empty", ""}, FileCase{"not xml", "UnitTime=250\n\x01\xff"},
        FileCase{"truncated", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key></key><dict><key>UnitTi"},
        FileCase{"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>250</integer>"
                                     "</array></plist>"},
        FileCase{"entry is not a dictionary",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key></key><integer>250</integer></dict></plist>"},
        FileCase{"only another player's entry",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>bob</key><dict><key>UnitTime</key>"
                 "<integer>250</integer><key>UnitDate</key><integer>20211209</integer></dict></dict></plist>"},
        FileCase{"values are words",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key></key><dict><key>UnitTime</key>"
                 "<string>soon</string><key>UnitDate</key><string>today</string><key>SongStatus</key>"
                 "<string>yes</string></dict></dict></plist>"},
        FileCase{"negative count",
                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key></key><dict><key>UnitTime</key>"
                 "<integer>-2000000000</integer></dict></dict></plist>"}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST_F(GiftTimer, WritesKeepTheOtherKeysAndEntries) {
    director().getUserDefault().setStringForKey("username", "alice");
    storeEntry({{"UnitTime", 77}}, "bob");
    // Each write must change its own key and keep the rest. A write that replaced the entry would
    // lose SongStatus when the time is stored, and one that replaced the file would lose bob.
    timer->writeSongIsPlaying(true);
    timer->writeTime(12);
    timer->writeDate(20211209);

    EXPECT_EQ(storedEntry("bob").at("UnitTime").asInt(), 77);
    const ValueMap alice = storedEntry("alice");
    EXPECT_EQ(alice.at("SongStatus"), Value("true"));
    EXPECT_EQ(alice.at("UnitTime").asInt(), 12);
    EXPECT_EQ(alice.at("UnitDate").asInt(), 20211209);
    EXPECT_TRUE(timer->readSongIsPlaying());
    timer->writeSongIsPlaying(false);
    EXPECT_EQ(storedEntry("alice").at("SongStatus"), Value("false"));
    EXPECT_FALSE(timer->readSongIsPlaying());
    // A key that was never written reads as a default Value.
    EXPECT_EQ(timer->readTimePlist("nothing"), Value());
}

TEST_F(GiftTimer, SongStatusIsTrueOnlyForTheTextTrue) {
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c : {Case{"true", true}, Case{"false", false}, Case{"TRUE", false}, Case{"1", false}}) {
        timer->writeTimePlist("SongStatus", c.text);
        EXPECT_EQ(timer->readSongIsPlaying(), c.expected) << c.text;
    }
    // The number 1 is not the text "true" either, so the type of the value counts as well as its
    // spelling.
    timer->writeTimePlist("SongStatus", 1);
    EXPECT_FALSE(timer->readSongIsPlaying());
}

struct RandomCase {
    int low;
    int high;
    int count;
    std::size_t size;
};

class GiftTimerRandom : public GiftTimer, public ::testing::WithParamInterface<RandomCase> {};

// A count that is zero, negative or larger than the range gives an empty result, not a shortened
// one: 5 to 10 holds six values, so asking for seven yields none.
TEST_P(GiftTimerRandom, DrawsDistinctValuesInTheRange) {
    const RandomCase& c = GetParam();
    const std::vector<int> drawn = timer->RandomNum(c.low, c.high, c.count);
    ASSERT_EQ(drawn.size(), c.size);
    // A set drops duplicates, so equal sizes prove that no value was drawn twice.
    EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), drawn.size());
    for (int v : drawn) {
        EXPECT_GE(v, c.low);
        EXPECT_LE(v, c.high);
    }
}

// The rows at the limits of int catch overflow: INT_MIN to INT_MAX holds 2^32 values, more than an
// int can count, and a step past INT_MAX would be undefined.
INSTANTIATE_TEST_SUITE_P(Ranges, GiftTimerRandom,
                         ::testing::Values(RandomCase{5, 10, 1, 1}, RandomCase{5, 10, 7, 0},
                                           RandomCase{5, 10, 6, 6},  // every value: a redraw must move on
                                           RandomCase{3, 3, 1, 1}, RandomCase{3, 3, 2, 0}, RandomCase{5, 4, 1, 0},
                                           RandomCase{5, 10, 0, 0}, RandomCase{5, 10, -1, 0},
                                           RandomCase{-3, 3, 7, 7}, RandomCase{INT_MIN, INT_MAX, 3, 3},
                                           RandomCase{INT_MAX, INT_MAX, 1, 1}, RandomCase{INT_MIN, INT_MIN, 1, 1}));

TEST_F(GiftTimer, CycleLengthDependsOnTheSecondAlone) {
    std::set<int> seen;
    for (int second = 0; second < 600; ++second) {
        director().clock().setFixed(localEpoch(2021, 12, 9, 12, 0, 0) + second);
        const int minutes = timer->getThisGifttime();
        // The clock starts on a whole second, so 0.75 s later it is still in the same one and the
        // draw must repeat.
        director().clock().advance(0.75);
        EXPECT_EQ(timer->getThisGifttime(), minutes);
        seen.insert(minutes);
    }
    // Ten minutes of seconds must produce each length from 5 to 10, both ends included.
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(stage.logged("本轮宝箱时间：" + std::to_string(*seen.begin())));
}

struct DateCase {
    int year, month, day, hour, minute, second;
    int expected;
};

class GiftTimerDate : public GiftTimer, public ::testing::WithParamInterface<DateCase> {};

TEST_P(GiftTimerDate, TodayIsTheLocalDate) {
    const DateCase& c = GetParam();
    director().clock().setFixed(localEpoch(c.year, c.month, c.day, c.hour, c.minute, c.second));
    // The date is one number, year x 10000 + month x 100 + day, so 5 March 2021 gives 20210305
    // with its zeros kept. The rows include the first and last second of a day.
    EXPECT_EQ(timer->getTodayDate(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, GiftTimerDate,
                         ::testing::Values(DateCase{2021, 12, 9, 12, 0, 0, 20211209}, DateCase{2021, 3, 5, 0, 0, 0, 20210305},
                                           DateCase{2021, 12, 31, 23, 59, 59, 20211231},
                                           DateCase{2024, 2, 29, 6, 30, 0, 20240229},
                                           DateCase{2026, 1, 1, 0, 0, 1, 20260101}));

// The other tests make their own timer with create. This one checks the shared instance, which
// does not run until it is started, and sets up its own stage because it does not use the fixture.
TEST(LittleGiftTimerInstance, IsOneNodeOutsideAnyScene) {
    testing_support::Stage stage;
    LittleGiftTimer* timer = LittleGiftTimer::getInstance();
    EXPECT_EQ(timer, LittleGiftTimer::getInstance());
    EXPECT_EQ(timer->getParent(), nullptr);
    EXPECT_FALSE(timer->isRunning());
}

}  // namespace
