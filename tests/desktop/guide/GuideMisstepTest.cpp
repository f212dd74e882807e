#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GuideSession.h"
#include "app/Public_universal.h"
#include "engine/base/Director.h"
#include "engine/base/Geometry.h"
#include "engine/platform/FileUtils.h"

namespace {

using engine::Vec2;

struct Button {
    const char* name;
    Vec2 at;
};

// What the player can see and tap, in design coordinates of a 768 x 1366 frame.
const std::vector<Button> kHome = {
    {"settings", {40, 1166}},   {"speed_prop", {698, 1186}}, {"gold_prop", {698, 1066}}, {"home", {76.8f, 1320}},
    {"upgrade", {230.4f, 1320}}, {"boxes", {384, 1320}},     {"achievements", {537.6f, 1320}},
    {"shop", {691.2f, 1320}},    {"drawer", {384, 113}},     {"slot0", {76.8f, 50}},     {"slot1", {230.4f, 50}},
    {"slot2", {384, 50}},        {"slot3", {537.6f, 50}},    {"slot4", {691.2f, 50}},    {"spinner", {384, 683}},
};
const std::vector<Button> kMenu = {{"home", {76.8f, 1320}},
                                   {"upgrade", {230.4f, 1320}},
                                   {"boxes", {384, 1320}},
                                   {"achievements", {537.6f, 1320}},
                                   {"shop", {691.2f, 1320}}};
const std::vector<Button> kBoxes = {{"box", {384, 783}}, {"buy", {384, 313}}};
const std::vector<Button> kPrizes = {{"ok", {384, 243}}, {"reopen", {384, 683}}};
const std::vector<Button> kUpgrade = {
    {"upgrade_button", {384, 180}}, {"upgrade_drawer", {384, 14}}, {"upgrade_spinner", {384, 683}}};
const std::vector<Button> kDialog = {{"yes", {242, 583}}, {"no", {526, 583}}};
// The Home layer raised by the opened drawer.
const std::vector<Button> kRaised = {{"slot0", {76.8f, 450}}, {"slot1", {230.4f, 450}}, {"slot2", {384, 450}},
                                     {"slot3", {537.6f, 450}}, {"slot4", {691.2f, 450}}, {"drawer", {384, 513}},
                                     {"spinner", {384, 913}}};

std::vector<Button> join(std::initializer_list<std::vector<Button>> lists) {
    std::vector<Button> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

struct Misstep {
    std::string name;
    std::string moment;
    std::string script;
};

void PrintTo(const Misstep& m, std::ostream* out) { *out << m.name; }

std::string tap(Vec2 p) { return "tap " + std::to_string(p.x) + " " + std::to_string(p.y) + "\nwait 0.3\n"; }

// At each moment, a tap on every button of the screen but the one the guide points at.
struct ScreenAt {
    const char* moment;
    std::vector<Button> buttons;
    const char* pointedAt;
};

// The rectangle a step lets touches through, from the pictures of what it points at; a tap
// just outside each side. Sides at the frame's edge have no outside.
struct PassArea {
    const char* moment;
    float left, bottom, right, top;
};

constexpr float kOut = 0.1f;

std::vector<Misstep> missteps() {
    std::vector<Misstep> list = {
        // Traps found in play: the box screen and the settings opened while step 0 let every
        // touch through, and the strips beside the function buttons that moved the guide on.
        {"boxes_while_step0_is_free", "step0_free", tap({384, 1320})},
        {"settings_while_step0_is_free", "step0_free", tap({40, 1166})},
        {"strip_right_of_boxes", "step2", tap({459.1f, 1320})},
        {"strip_right_of_upgrade", "step5", tap({305.5f, 1320})},
        {"left_edge_in_step7", "step7", tap({1.0f, 1320})},
        // Taps during a step's own animation.
        {"box_again_while_it_opens", "step3_opening", tap({384, 783})},
        {"drag_while_the_drawer_rises", "step11_opening", "down 228 324\nmove 120 420\nup 120 420\nwait 0.3\n"},
        // The strip's spinner dropped on the main spinner instead of slot 0 (found by the monkey).
        {"strip_spinner_onto_the_main_spinner", "step11",
         "down 228 324\nwait 0.05\nmove 300 500\nwait 0.05\nmove 387 745\nup 387 745\nwait 0.3\n"},
    };
    const std::vector<ScreenAt> screens = {
        {"step0", kHome, "spinner"},
        {"step0_free", kHome, "spinner"},
        {"step1", kHome, ""},
        {"step2", kHome, "boxes"},
        {"step3", join({kBoxes, kMenu}), "box"},
        {"step3_opening", join({kBoxes, kMenu}), ""},
        {"step4", join({kPrizes, kMenu}), "ok"},
        {"step5", join({kBoxes, kMenu}), "upgrade"},
        {"step6", join({kUpgrade, kMenu}), "upgrade_button"},
        {"step7", join({kUpgrade, kMenu}), "home"},
        {"step8", kHome, "spinner"},
        {"step9", kHome, "slot0"},
        {"step10", join({kDialog, kHome}), "yes"},
        {"step11_opening", {{"slot0", {76.8f, 450}}, {"spinner", {384, 913}}}, ""},
        {"step11", kRaised, ""},
        {"step12", {{"settings", {40, 1166}}}, ""},
        {"step13", {{"spinner", {384, 683}}, {"boxes", {384, 1320}}, {"slot0", {76.8f, 50}}, {"settings", {40, 1166}}}, ""},
    };
    for (const ScreenAt& screen : screens)
        for (const Button& button : screen.buttons)
            if (std::string(button.name) != screen.pointedAt)
                list.push_back({std::string(screen.moment) + "_" + button.name, screen.moment, tap(button.at)});

    const std::vector<PassArea> areas = {
        {"step0", 0, 150, 768, 950},         {"step2", 309, 1274, 459, 1366},    {"step3", 179, 558, 589, 1008},
        {"step4", 229, 187.5f, 539, 298.5f}, {"step5", 155.4f, 1274, 305.4f, 1366}, {"step6", 229, 124.5f, 539, 235.5f},
        {"step7", 1.8f, 1274, 151.8f, 1366}, {"step9", 6.8f, 0, 146.8f, 100},   {"step10", 162, 529.5f, 322, 636.5f},
        // The opened drawer's strip, below the raised Home layer.
        {"step11", 0, 0, 768, 400},
    };
    for (const PassArea& a : areas) {
        const float midX = (a.left + a.right) / 2;
        const float midY = (a.bottom + a.top) / 2;
        const std::string m = a.moment;
        if (a.left > 0) list.push_back({m + "_left_of_it", m, tap({a.left - kOut, midY})});
        if (a.right < 768) list.push_back({m + "_right_of_it", m, tap({a.right + kOut, midY})});
        if (a.bottom > 0) list.push_back({m + "_below_it", m, tap({midX, a.bottom - kOut})});
        if (a.top < 1366) list.push_back({m + "_above_it", m, tap({midX, a.top + kOut})});
    }

    for (const auto& moment : testing_support::GuideSession::moments()) {
        const std::string m = moment.name;
        if (m == "end") continue;
        list.push_back({m + "_background", m, "background\nwait 1\nforeground\nwait 0.3\n"});
    }
    return list;
}

class GuideMisstep : public testing_support::GuideSession, public ::testing::WithParamInterface<Misstep> {};

// One misstep at a time; after it the player goes on as the guide shows and finishes it.
TEST_P(GuideMisstep, LeavesTheGuideToFinish) {
    const Misstep& m = GetParam();
    ASSERT_TRUE(play(script({{m.moment, m.script}})));
    EXPECT_TRUE(guideFinished()) << "after " << m.script << "at " << m.moment;
}

INSTANTIATE_TEST_SUITE_P(Steps, GuideMisstep, ::testing::ValuesIn(missteps()),
                         [](const ::testing::TestParamInfo<Misstep>& info) { return info.param.name; });

// Random touches at every moment of the session: taps, swipes, drags and holds, half of them
// near the buttons of the game's screens; now and then a trip to the background.
std::string monkeyTouches(std::mt19937& random) {
    static const std::vector<Button> spots = join({kHome, kBoxes, kPrizes, kUpgrade, kDialog, kRaised});
    std::uniform_real_distribution<float> unit(0, 1);
    const auto point = [&] {
        if (unit(random) < 0.5f) return Vec2(unit(random) * 768, unit(random) * 1366);
        const Vec2 spot = spots[static_cast<std::size_t>(unit(random) * static_cast<float>(spots.size())) % spots.size()].at;
        return Vec2(spot.x + (unit(random) - 0.5f) * 160, spot.y + (unit(random) - 0.5f) * 120);
    };
    const auto at = [](Vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
    std::ostringstream out;
    const int count = static_cast<int>(unit(random) * 4);
    for (int i = 0; i < count; ++i) {
        const float kind = unit(random);
        const Vec2 a = point();
        if (kind < 0.35f) {
            out << "tap " << at(a) << "\n";
        } else if (kind < 0.6f) {
            out << "swipe " << at(a) << " " << at(point()) << " " << 0.05f + unit(random) * 0.5f << "\n";
        } else if (kind < 0.8f) {
            out << "down " << at(a) << "\n";
            Vec2 p = a;
            const int moves = 2 + static_cast<int>(unit(random) * 5);
            for (int m = 0; m < moves; ++m) {
                p = p + Vec2((unit(random) - 0.5f) * 200, (unit(random) - 0.5f) * 200);
                out << "wait 0.05\nmove " << at(p) << "\n";
            }
            out << "up " << at(p) << "\n";
        } else if (kind < 0.95f) {
            out << "down " << at(a) << "\nwait " << 0.2f + unit(random) * 1.5f << "\nup " << at(a) << "\n";
        } else {
            out << "background\nwait " << unit(random) * 3 << "\nforeground\n";
        }
        out << "wait " << unit(random) * 0.4f << "\n";
    }
    return out.str();
}

int fromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

using GuideMonkey = testing_support::GuideSession;

// WHIRLIGO_MONKEY_SEEDS seeds from WHIRLIGO_MONKEY_FIRST_SEED (`make monkey` runs many); a
// failing seed's script is kept in the artefacts folder, and the running one's in
// "running.txt" there until it has passed, so a crash leaves it behind.
TEST_F(GuideMonkey, RandomTouchesBetweenTheStepsLeaveTheGuideToFinish) {
    const int first = fromEnvironment("WHIRLIGO_MONKEY_FIRST_SEED", 1);
    const int seeds = fromEnvironment("WHIRLIGO_MONKEY_SEEDS", 6);
    const std::filesystem::path kept = std::filesystem::path(WHIRLIGO_ARTEFACT_DIR) / "guide-monkey";
    std::filesystem::create_directories(kept);
    const std::filesystem::path running = kept / "running.txt";
    int failed = 0;
    for (int seed = first; seed < first + seeds; ++seed) {
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        std::map<std::string, std::string> extra;
        for (const auto& moment : moments())
            if (std::string(moment.name) != "end") extra[moment.name] = monkeyTouches(random);
        const std::string scenario = script(extra);
        std::filesystem::remove_all(dir_ / "data");
        std::filesystem::create_directories(dir_ / "data");
        engine::Director::getInstance()->getFileUtils().setWritablePath((dir_ / "data").string());
        Public_universal::getInstance()->setFirstOpen(false);
        engine::Director::destroyInstance();
        const std::filesystem::path file = kept / ("seed-" + std::to_string(seed) + ".txt");
        std::filesystem::remove(file);
        std::ofstream(running) << "# seed " << seed << "\n" << scenario;
        const ::testing::AssertionResult played = play(scenario);
        const ::testing::AssertionResult finished = played ? guideFinished() : played;
        std::filesystem::remove(running);
        if (finished) continue;
        ++failed;
        std::ofstream(file) << scenario;
        ADD_FAILURE() << "seed " << seed << ": " << finished.message() << " (script: " << file.string() << ")";
    }
    std::printf("guide monkey: %d seeds from %d, %d failed\n", seeds, first, failed);
}

using GuideSessionRun = testing_support::GuideSession;

// The script itself, as the missteps' cases assume it.
TEST_F(GuideSessionRun, FinishesTheGuideAsShown) {
    ASSERT_TRUE(play(script({})));
    EXPECT_TRUE(guideFinished());
}

}  // namespace
