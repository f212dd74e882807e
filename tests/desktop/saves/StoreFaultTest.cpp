#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop/saves/SavedGame.h"
#include "support/GameStage.h"
#include "support/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"SpinnerModel.plist", "Cardslot.plist", "Backpack.plist"};

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A second process that holds the store's file locked until its input closes.
class Locker {
public:
    explicit Locker(const std::string& database) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            // A write lock over the whole file, which every lock SQLite takes runs into.
            const char* program =
                "import fcntl, sys\n"
                "f = open(sys.argv[1], 'r+b')\n"
                "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                "print('locked', flush=True)\n"
                "sys.stdin.read()\n";
            ::execlp("python3", "python3", "-c", program, database.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        // Open until the end: a closed pipe would end the locker with its lock.
        output_ = out[0];
        std::string said;
        char c = 0;
        while (said.size() < 16 && ::read(output_, &c, 1) == 1 && c != '\n') said += c;
        locked_ = said == "locked";
    }
    ~Locker() {
        if (input_ >= 0) ::close(input_);
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    [[nodiscard]] bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool locked_ = false;
};

struct Fault {
    const char* name;
    // Brings the fault about; returns what undoes it (empty: nothing to undo) and the extra
    // environment of the faulty run.
    std::function<std::function<void()>(const fs::path& dir, std::vector<std::string>& env, std::unique_ptr<Locker>&)> apply;
    bool preferencesKept;  // after the fault is gone; else the store starts afresh and the game plays on
};

void PrintTo(const Fault& f, std::ostream* out) { *out << f.name; }

const Fault kFaults[] = {
    {"locked_by_another_process",
     [](const fs::path& dir, std::vector<std::string>&, std::unique_ptr<Locker>& locker) {
         locker = std::make_unique<Locker>((dir / "preferences.sqlite3").string());
         EXPECT_TRUE(locker->locked());
         return std::function<void()>([&locker] { locker.reset(); });
     },
     true},
    {"a_directory_in_its_place",
     [](const fs::path& dir, std::vector<std::string>&, std::unique_ptr<Locker>&) {
         fs::rename(dir / "preferences.sqlite3", dir.string() + ".kept");
         fs::create_directory(dir / "preferences.sqlite3");
         return std::function<void()>([dir] {
             fs::remove(dir / "preferences.sqlite3");
             fs::rename(dir.string() + ".kept", dir / "preferences.sqlite3");
         });
     },
     true},
    {"a_full_disk",
     [](const fs::path& dir, std::vector<std::string>& env, std::unique_ptr<Locker>&) {
         env = {"WHIRLIGO_FAULT_DIR=" + dir.string(), "WHIRLIGO_FAULT_FULL=1", "LD_PRELOAD=" WHIRLIGO_FAULT_SHIM};
         return std::function<void()>();
     },
     true},
    {"garbage_in_its_place",
     [](const fs::path& dir, std::vector<std::string>&, std::unique_ptr<Locker>&) {
         std::ofstream(dir / "preferences.sqlite3", std::ios::binary | std::ios::trunc) << "not a database\x01\x02";
         return std::function<void()>();
     },
     false},
};

class StoreFault : public ::testing::TestWithParam<Fault> {
protected:
    testing_support::ScopedEnv utc{"TZ", "UTC0"};
    testing_support::GameStage stage;
};

// Whatever keeps the store from opening, the game never starts over: the tables are the same
// after the run and after the next normal start, and the preferences come back with the store.
TEST_P(StoreFault, NeverWipesTheTables) {
    const Fault& fault = GetParam();
    const saves_tests::Places places = saves_tests::arrangeGame();
    const saves_tests::SavedState before = saves_tests::readSavedState();
    const fs::path dir = stage.writableDir();
    std::map<std::string, std::string> tables;
    for (const char* table : kTables) tables[table] = bytesOf(dir / table);
    // A drag between slots: refused while nothing can be stored.
    const std::string idle = dir.string() + ".idle";
    std::ofstream(idle) << "wait 0.5\n";
    const std::string script = fault.preferencesKept ? dir.string() + ".script" : idle;
    if (fault.preferencesKept) std::ofstream(script) << "wait 0.3\ntap 384 113\nwait 0.3\ndown " << places.slotsOpen[0].x << " " << places.slotsOpen[0].y
                          << "\nmove " << places.slotsOpen[2].x << " " << places.slotsOpen[2].y << "\nup "
                          << places.slotsOpen[2].x << " " << places.slotsOpen[2].y << "\nwait 6\n";

    std::vector<std::string> env = {"ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0", "TZ=UTC0"};
    std::vector<std::string> faultEnv;
    std::unique_ptr<Locker> locker;
    const std::function<void()> undo = fault.apply(dir, faultEnv, locker);
    std::vector<std::string> faultyEnv = env;
    faultyEnv.insert(faultyEnv.end(), faultEnv.begin(), faultEnv.end());
    std::string errors;
    EXPECT_EQ(saves_tests::runPlayer(dir.string(), script, faultyEnv, &errors), 0) << errors;
    for (const char* table : kTables) {
        EXPECT_EQ(bytesOf(dir / table), tables[table]) << table << " after the run\n" << errors;
    }
    if (undo) undo();

    EXPECT_EQ(saves_tests::runPlayer(dir.string(), idle, env), 0);
    for (const char* table : kTables) EXPECT_EQ(bytesOf(dir / table), tables[table]) << table << " after the next start";
    const saves_tests::SavedState after = saves_tests::readSavedState();
    EXPECT_EQ(after.slotIds, before.slotIds);
    EXPECT_EQ(after.unlocked, before.unlocked);
    if (fault.preferencesKept) {
        EXPECT_GE(after.gold, before.gold);
        EXPECT_EQ(after.main, before.main);
    } else {
        EXPECT_NE(errors.find("the preferences were lost"), std::string::npos) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, StoreFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
