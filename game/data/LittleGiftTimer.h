#pragma once

#include <string>
#include <vector>

#include "engine/base/Value.h"
#include "engine/scene/Node.h"

/// Times the little gift box: counts playing time in cycles of five to ten minutes, announces
/// the box 30 s before a cycle ends ("_SPINNER_LITTLEGIFTBOX") and starts the next cycle at its
/// end. The count is kept in Time.plist in the writable directory and restarts on a new local
/// date. A node that is never added to a scene; it runs on its own schedule once started.
class LittleGiftTimer : public engine::Node {
public:
    /// The one timer of the game, created on first use and never destroyed.
    static LittleGiftTimer* getInstance();
    /// A separate, autoreleased timer; the game uses getInstance, tests a fresh one each.
    static LittleGiftTimer* create();

    /// Starts a cycle: makes the node run, draws the cycle length, continues from the stored
    /// count and ticks callbackTime every 5 s.
    void startschedule();
    /// The tick; dt is the time since the previous tick, in seconds (usually 5).
    void callbackTime(float dt);
    /// Posts "_SPINNER_LITTLEGIFTBOX".
    void popBOXSprite(float unused);
    /// Ends the cycle: stops the tick, stores a zero count, posts "_SPINNER_CLOSEGIFTBOX" when
    /// "isBoxOpen" is false, and starts the next cycle.
    void stopschedule(bool unused);
    /// A cycle length in minutes, 5 to 10.
    int getThisGifttime();
    /// `count` distinct whole numbers from low to high; empty when the range holds fewer.
    std::vector<int> RandomNum(int low, int high, int count);
    /// Today's local date as year * 10000 + month * 100 + day, from the engine clock.
    int getTodayDate();

    /// "UnitTime": the stored count in whole seconds; 0 when missing (or negative).
    int readTime();
    void writeTime(int seconds);
    /// "UnitDate": the date of the last tick; 0 when missing.
    int readDate();
    void writeDate(int date);
    /// One key of this player's entry in Time.plist; null when the file, entry or key is missing.
    engine::Value readTimePlist(const std::string& key);
    /// Stores one key of this player's entry, rewriting the whole file.
    void writeTimePlist(const std::string& key, const engine::Value& value);
    /// "SongStatus", stored as the text "true" or "false".
    bool readSongIsPlaying();
    void writeSongIsPlaying(bool playing);

    /// Seconds counted in the current cycle.
    [[nodiscard]] float getElapsedSeconds() const { return elapsedSeconds; }
    /// Length of the current cycle, seconds.
    [[nodiscard]] float getCycleSeconds() const { return cycleSeconds; }
    /// The box was announced in this cycle.
    [[nodiscard]] bool isBoxPopped() const { return boxPopped; }

    LittleGiftTimer() = default;

private:
    float elapsedSeconds = 0;
    float cycleSeconds = 0;
    bool boxPopped = false;
};
