/*
 * Runs a million plays through the recording backend and checks that its counters cover the whole
 * run while only the newest kKept plays and stops can still be read back. Entries are addressed by
 * their number since the start, so a number that has aged out and one not reached yet both give
 * null.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/RecordingAudioBackend.h"

namespace {

using engine::RecordingAudioBackend;

TEST(RecordingAudioBackend, AMillionPlaysKeepOnlyTheLatestAndCountThemAll) {
    RecordingAudioBackend audio;
    constexpr std::size_t kPlays = 1000000;
    const std::string paths[] = {"/res/mp3/tick.mp3", "/res/mp3/coin.mp3", "/res/mp3/box.mp3"};
    unsigned lastId = 0;
    for (std::size_t i = 0; i < kPlays; ++i) {
        // Path, loop flag and pitch cycle with periods 3, 2 and 7, so an entry from a neighbouring
        // slot would show. Play 999999, for example, has paths[0], no loop and pitch 1.0.
        lastId = audio.play(paths[i % 3], i % 2 == 0, 1.0f + static_cast<float>(i % 7), -0.5f, 0.25f);
        if (i % 4 == 0) audio.stop(lastId);
    }
    EXPECT_EQ(audio.playCount(), kPlays);
    EXPECT_EQ(audio.stopCount(), kPlays / 4);
    EXPECT_EQ(lastId, kPlays);

    const std::size_t oldestKept = kPlays - RecordingAudioBackend::kKept;
    EXPECT_EQ(audio.playAt(0), nullptr);
    EXPECT_EQ(audio.playAt(oldestKept - 1), nullptr);
    EXPECT_EQ(audio.playAt(kPlays), nullptr);
    for (std::size_t n : {oldestKept, kPlays - 2, kPlays - 1}) {
        const RecordingAudioBackend::Played* played = audio.playAt(n);
        ASSERT_NE(played, nullptr) << n;
        // Ids start at 1, one ahead of the play number.
        EXPECT_EQ(played->id, n + 1);
        EXPECT_EQ(played->path, paths[n % 3]);
        EXPECT_EQ(played->loop, n % 2 == 0);
        EXPECT_FLOAT_EQ(played->pitch, 1.0f + static_cast<float>(n % 7));
        EXPECT_FLOAT_EQ(played->pan, -0.5f);
        EXPECT_FLOAT_EQ(played->gain, 0.25f);
    }

    const std::size_t stops = kPlays / 4;
    EXPECT_EQ(audio.stopAt(stops - RecordingAudioBackend::kKept - 1), nullptr);
    ASSERT_NE(audio.stopAt(stops - RecordingAudioBackend::kKept), nullptr);
    ASSERT_NE(audio.stopAt(stops - 1), nullptr);
    // The last stop was of play number 999 997 (every fourth from the first), id one more.
    EXPECT_EQ(*audio.stopAt(stops - 1), kPlays - 3);
    EXPECT_EQ(audio.stopAt(stops), nullptr);
}

}  // namespace
