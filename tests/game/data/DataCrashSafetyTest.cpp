#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "TableFiles.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/base/Random.h"
#include "engine/platform/UserDefault.h"

using engine::Value;
using engine::ValueMap;

namespace {

DataHandle& data() { return *DataHandle::getInstance(); }
engine::UserDefault& store() { return engine::Director::getInstance()->getUserDefault(); }

const char* const kSpinnerIds[2] = {"10001", "10002"};
const double kGold[2] = {100, 200};

// One round of what the game does most: a spinner and a slot change, the main spinner and the gold.
void playRound(int which) {
    data().setSpinnerInfoToPlist("10003", "SpinnerIsUnLocked", Value(which == 1));
    data().setCardslotInfoToPlist(0, "currentSlotSpinnerId", Value(kSpinnerIds[which]));
    data().setCurrentSpinnerId(kSpinnerIds[which]);
    data().setAllSpinnerGold(kGold[which]);
}

// Says when its first round is done, so that the kills land among the later rounds however
// long the child takes to start (a sanitizer build forks slowly).
[[noreturn]] void changeForever(int ready) {
    playRound(1);
    const char byte = 'r';
    if (::write(ready, &byte, 1) != 1) ::_exit(1);
    for (unsigned n = 2;; ++n) playRound(static_cast<int>(n % 2));
}

int leftoverTemporaries(const std::filesystem::path& dir) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        count += name.rfind(".SpinnerModel.plist.", 0) == 0 || name.rfind(".Cardslot.plist.", 0) == 0;
    }
    return count;
}

}  // namespace

TEST(DataCrashSafety, ChangesKilledAtRandomLeaveTheOldOrTheNewContents) {
    testing_support::GameStage stage;
    // Both contents of each table, as the working copy must hold one of them after any kill.
    ValueMap spinners[2] = {data_tests::defaultTable("SpinnerModel.plist"), {}};
    spinners[1] = spinners[0];
    spinners[1]["10003"].asValueMap()["SpinnerIsUnLocked"] = Value(true);
    ValueMap slots[2] = {data_tests::defaultTable("Cardslot.plist"), {}};
    slots[0]["Cardslot_1"].asValueMap()["currentSlotSpinnerId"] = Value(kSpinnerIds[0]);
    slots[1] = slots[0];
    slots[1]["Cardslot_1"].asValueMap()["currentSlotSpinnerId"] = Value(kSpinnerIds[1]);

    // A few rounds first, to learn how long one takes on this build, so that the kills spread
    // over a few rounds whatever the speed of the build and the disk.
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 3;
    for (int i = 0; i < kRounds; ++i) playRound(0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const auto perRound = std::chrono::duration_cast<std::chrono::microseconds>(elapsed) / kRounds;
    const int maxDelay = static_cast<int>(std::min<std::int64_t>(perRound.count() * 5 / 2, 100000));
    ASSERT_EQ(data_tests::readTable(stage, "SpinnerModel.plist"), spinners[0]);
    ASSERT_EQ(data_tests::readTable(stage, "Cardslot.plist"), slots[0]);
    // A connection must not cross a fork: the child opens its own.
    store().close();

    engine::Random random;
    random.seed(7);
    int seen[4][2] = {};  // [spinner table, slot table, spinner id, gold][old or new]
    for (int kill = 0; kill < 100; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipeEnds[0]);
            changeForever(pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        char byte = 0;
        ASSERT_EQ(::read(pipeEnds[0], &byte, 1), 1) << "the child died before its first round";
        ::close(pipeEnds[0]);
        ::usleep(static_cast<useconds_t>(random.nextInt(0, maxDelay)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended on its own: " << status;

        const ValueMap spinnerTable = data_tests::readTable(stage, "SpinnerModel.plist");
        ASSERT_TRUE(spinnerTable == spinners[0] || spinnerTable == spinners[1]) << "torn SpinnerModel.plist";
        ++seen[0][spinnerTable == spinners[1]];
        const ValueMap slotTable = data_tests::readTable(stage, "Cardslot.plist");
        ASSERT_TRUE(slotTable == slots[0] || slotTable == slots[1]) << "torn Cardslot.plist";
        ++seen[1][slotTable == slots[1]];
        // And DataHandle reads what the files hold.
        EXPECT_EQ(data().getSpinnerAllInfoFromPlist().at(2).isUnLocked, spinnerTable == spinners[1]);

        const std::string id = data().getCurrentSpinnerId();
        ASSERT_TRUE(id == kSpinnerIds[0] || id == kSpinnerIds[1]) << id;
        ++seen[2][id == kSpinnerIds[1]];
        const std::int64_t gold = data().getAllSpinnerGold();
        ASSERT_TRUE(gold == 100 || gold == 200) << gold;
        ++seen[3][gold == 200];
        // The lifetime total is written before the amount, so it never trails it.
        const std::int64_t lifetime = data().getHistoryAllGoldNum();
        ASSERT_GE(lifetime, gold);
        ASSERT_EQ(lifetime % 100, 0) << lifetime;
        store().close();
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(seen[i][0], 0) << i;
        EXPECT_GT(seen[i][1], 0) << i;
    }
    // A temporary left behind is a kill that landed inside a table write, the case that matters.
    const int interrupted = leftoverTemporaries(stage.writableDir());
    EXPECT_GT(interrupted, 0);
    std::printf("spinner table old/new %d/%d, slot table %d/%d, spinner id %d/%d, gold %d/%d, %d kills inside a "
                "table write\n",
                seen[0][0], seen[0][1], seen[1][0], seen[1][1], seen[2][0], seen[2][1], seen[3][0], seen[3][1],
                interrupted);
}
