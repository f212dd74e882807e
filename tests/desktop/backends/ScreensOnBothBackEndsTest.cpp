#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Player.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "engine/base/Director.h"
#include "engine/render/Renderer.h"
#include "support/BackEnds.h"
#include "support/FrameCompare.h"

namespace fs = std::filesystem;

namespace {

using testing_support::BackEnd;

struct FrameSize {
    int width, height;
};

DataHandle* data() { return DataHandle::getInstance(); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The same scripted run of the player on each back-end, from the same data, with a
/// screenshot at each look; the GL screenshots must match the CPU ones within the stated
/// tolerance. The frames are 9 : 16, so the design coordinates below hold for every size.
class ScreensOnBothBackEnds : public testing_support::PlayerTest, public ::testing::WithParamInterface<FrameSize> {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        std::string why;
        if (!testing_support::makeRenderer(BackEnd::Gl, why)) GTEST_SKIP() << why;
    }

    /// Script lines that shoot the screen as `name`, into the back-end's folder (OUT).
    std::string look(const std::string& name) {
        looks_.push_back(name);
        return "screenshot " + path("OUT") + "/" + name + ".png\n";
    }

    /// Runs `script` on each back-end, on copies of the data directory as it is now.
    void runOnBoth(const std::string& script) {
        for (BackEnd backEnd : testing_support::allBackEnds()) {
            const std::string name = testing_support::nameOf(backEnd);
            const fs::path dataDir = dir_ / ("data-" + name);
            fs::copy(dir_ / "data", dataDir, fs::copy_options::recursive);
            fs::create_directories(dir_ / name);
            std::string text = script;
            for (std::size_t at = text.find(path("OUT")); at != std::string::npos; at = text.find(path("OUT"), at)) {
                text.replace(at, path("OUT").size(), path(name));
            }
            PlayerOptions o = options(GetParam().width, GetParam().height);
            o.dataDir = dataDir.string();
            o.gl = backEnd == BackEnd::Gl;
            // Chosen, so that llvmpipe is not passed over for the CPU.
            o.rendererChosen = true;
            o.script = writeScript(text);
            ASSERT_EQ(Player(o).run(), 0) << name;
            // A GL run that fell back to the CPU would compare the CPU with itself.
            const std::string log = readFile(dataDir / "whirligo.log");
            EXPECT_EQ(log.find("renderer: OpenGL ES 2\n") != std::string::npos, o.gl) << name;
        }
    }

    void compareLooks() {
        for (const std::string& name : looks_) {
            const testing_support::Frame cpu = testing_support::readPngFrame(dir_ / "cpu" / (name + ".png"));
            const testing_support::Frame gl = testing_support::readPngFrame(dir_ / "gl" / (name + ".png"));
            EXPECT_EQ(cpu.width, GetParam().width) << name;
            const ::testing::AssertionResult match = testing_support::framesMatch(cpu, gl);
            EXPECT_TRUE(match) << name;
            if (!match) keepForALook(name, cpu, gl);
        }
    }

    /// Both screenshots and their difference, in the build's artefacts folder.
    void keepForALook(const std::string& name, const testing_support::Frame& cpu, const testing_support::Frame& gl) const {
        const fs::path kept = fs::path(WHIRLIGO_ARTEFACT_DIR) / "backends" /
                              (std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height));
        fs::create_directories(kept);
        for (const char* backEnd : {"cpu", "gl"}) {
            fs::copy_file(dir_ / backEnd / (name + ".png"), kept / (name + "-" + backEnd + ".png"),
                          fs::copy_options::overwrite_existing);
        }
        testing_support::writeDifference(cpu, gl, kept / (name + "-difference.png"));
    }

    std::vector<std::string> looks_;
};

// A game past the guide: Home with its spinner turning, each feature screen, a box opening,
// an upgrade held halfway (progress bar, particles, the spinner fading to white), settings,
// languages, a slot's offer and the open drawer with its scroll view.
TEST_P(ScreensOnBothBackEnds, EveryScreenOfAGamePastTheGuide) {
    prepare([] {
        data()->setAllSpinnerGold(1000);
        data()->setCurrentDiamondNum(60);
        data()->setCurrentBoxNum(3);
        data()->setCurrentAutoSpeedPropNum(1);
        data()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
        data()->setCardslotInfoToPlist(1, "isCanUnLocked", true);
    });
    std::string script = "wait 0.5\n" + look("home");
    script += "swipe 600 833 300 833 0.1\nwait 1\n" + look("home-turning");
    script += "wait 2\ntap 230.4 1320\nwait 0.5\n" + look("upgrade");
    script += "down 384 180\nwait 5\n" + look("upgrading") + "up 384 180\nwait 0.5\n";
    script += "tap 384 1320\nwait 0.5\n" + look("boxes");
    script += "tap 384 783\nwait 1\n" + look("box-opening") + "wait 1.2\n" + look("prizes");
    script += "tap 384 243\nwait 0.5\n";
    script += "tap 537.6 1320\nwait 0.5\n" + look("achievements");
    script += "tap 691.2 1320\nwait 0.5\n" + look("shop");
    script += "tap 76.8 1320\nwait 0.5\ntap 40 1166\nwait 0.5\n" + look("settings");
    script += "tap 164 683\nwait 0.5\n" + look("language");
    script += "tap 60 1316\nwait 0.3\ntap 60 1316\nwait 0.3\ntap 698 1186\nwait 0.3\n";
    script += "tap 230.4 50\nwait 0.5\n" + look("slot-offer");
    script += "tap 526 583\nwait 0.3\ntap 384 113\nwait 0.5\n" + look("drawer");
    runOnBoth(script);
    compareLooks();
}

// A new player: the welcome pages with their particles, then the guide's darkened screen with
// its hole (a clipping node, inverted, with an alpha threshold).
TEST_P(ScreensOnBothBackEnds, TheWelcomePagesAndTheGuide) {
    fs::remove_all(dir_ / "data");
    fs::create_directories(dir_ / "data");
    std::string script = "wait 8\n" + look("welcome-1") + "wait 5.9\n" + look("welcome-2") + "wait 1\n" +
                         look("welcome-3") + "wait 2.1\n" + look("guide-spin");
    script += "swipe 600 833 300 833 0.1\nwait 6\n" + look("guide-gift");
    script += "tap 500 250\nwait 0.3\n" + look("guide-boxes-tab");
    runOnBoth(script);
    compareLooks();
}

// Loading a GL driver only to learn it is a software one costs a headless start most of its time.
class HeadlessRenderer : public testing_support::PlayerTest {};

TEST_F(HeadlessRenderer, IsTheCpuWithoutLoadingGlUnlessAskedFor) {
    PlayerOptions o = options();
    o.script = writeScript("wait 0.1\nscreenshot " + path("home.png") + "\n");
    ASSERT_EQ(Player(o).run(), 0);
    EXPECT_TRUE(fs::exists(path("home.png")));
    const std::string log = readFile(dir_ / "data/whirligo.log");
    EXPECT_EQ(log.find("renderer:"), std::string::npos) << log;
    // Mesa's drivers are loaded when EGL is first initialised.
    EXPECT_EQ(readFile("/proc/self/maps").find("_dri.so"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Frames, ScreensOnBothBackEnds,
                         ::testing::Values(FrameSize{432, 768}, FrameSize{768, 1366}, FrameSize{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
