#include <cairo.h>
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Player.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "engine/base/Director.h"
#include "screens/language/SetLanguageLayer.h"
#include "support/DumpJson.h"

namespace fs = std::filesystem;

namespace {

struct Frame {
    int width, height;
};

/// The part of the design area a frame shows: the whole width always; a frame narrower than
/// 768 : 1366 shows more height above the design area, a wider one crops top and bottom evenly.
struct Visible {
    explicit Visible(Frame f)
        : height(768.0f * static_cast<float>(f.height) / static_cast<float>(f.width)),
          y0(height < 1366 ? (1366 - height) / 2 : 0) {}
    float height;
    float y0;
};

struct Box {
    float left, bottom, right, top;
};

/// Every button a player sees on a screen, with its box in design coordinates: menu items,
/// and the Home screen's sprites that take touches (function tabs, card slots, drawer handle).
/// What lies in a scroll view scrolls and is clipped to it, so the view's own box stands for it.
struct Button {
    std::string what;
    Box box;
};

bool touchSprite(const std::string& texture) {
    for (const char* part : {"jiemian0", "mainInterFace/jiesuo", "mainInterFace/kacao", "shanghua", "xiahua"}) {
        if (texture.find(part) != std::string::npos) return true;
    }
    return false;
}

void collectButtons(const rapidjson::Value& node, float sx, float sy, std::vector<Button>& out) {
    if (!node["visible"].GetBool()) return;
    sx *= node["scale"][0].GetFloat();
    sy *= node["scale"][1].GetFloat();
    const std::string kind = node["kind"].GetString();
    const std::string texture = node.HasMember("texture") ? node["texture"].GetString() : "";
    if (kind.rfind("MenuItem", 0) == 0 || kind == "ScrollView" || (kind == "Sprite" && touchSprite(texture))) {
        const float w = node["size"][0].GetFloat() * sx;
        const float h = node["size"][1].GetFloat() * sy;
        const float left = node["world"][0].GetFloat() - node["anchor"][0].GetFloat() * w;
        const float bottom = node["world"][1].GetFloat() - node["anchor"][1].GetFloat() * h;
        out.push_back({kind + " " + texture, Box{left, bottom, left + w, bottom + h}});
        if (kind == "ScrollView") return;
    }
    if (!node.HasMember("children")) return;
    for (const auto& child : node["children"].GetArray()) collectButtons(child, sx, sy, out);
}

/// A label a player reads: its text and box in design coordinates, and whether it lies in a
/// scroll view (which clips it, so it may be scrolled out of the frame).
struct TextBox {
    std::string text;
    Box box;
    bool scrolled;
};

void collectLabels(const rapidjson::Value& node, float sx, float sy, bool scrolled, std::vector<TextBox>& out) {
    if (!node["visible"].GetBool() || node["opacity"].GetInt() == 0) return;
    sx *= node["scale"][0].GetFloat();
    sy *= node["scale"][1].GetFloat();
    const std::string kind = node["kind"].GetString();
    scrolled = scrolled || kind == "ScrollView";
    if (kind == "Label" && node.HasMember("text") && node["text"].GetStringLength() > 0) {
        const float w = node["size"][0].GetFloat() * sx;
        const float h = node["size"][1].GetFloat() * sy;
        const float left = node["world"][0].GetFloat() - node["anchor"][0].GetFloat() * w;
        const float bottom = node["world"][1].GetFloat() - node["anchor"][1].GetFloat() * h;
        out.push_back({node["text"].GetString(), Box{left, bottom, left + w, bottom + h}, scrolled});
    }
    if (!node.HasMember("children")) return;
    for (const auto& child : node["children"].GetArray()) collectLabels(child, sx, sy, scrolled, out);
}

// Overlap beyond a rounding's worth on both axes.
bool overlap(const Box& a, const Box& b) {
    const float e = 1;
    return a.left < b.right - e && b.left < a.right - e && a.bottom < b.top - e && b.bottom < a.top - e;
}

bool hasKind(const rapidjson::Value& root, const std::string& kind) {
    return testing_support::findDumpNode(root, [&](const rapidjson::Value& n) { return n["kind"].GetString() == kind; });
}

/// Pure black is the renderer's clear colour: a pixel of it on the frame's edge is a place no
/// background covers. Returns how many edge pixels (every row's ends, the top and bottom rows) are.
int uncoveredEdgePixels(const fs::path& png, Frame frame) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    int count = -1;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) == frame.width &&
        cairo_image_surface_get_height(s) == frame.height) {
        count = 0;
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        const auto black = [&](int x, int y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<long>(y) * stride);
            return (row[x] & 0xffffffu) == 0;
        };
        for (int y = 0; y < frame.height; ++y) count += black(0, y) + black(frame.width - 1, y);
        for (int x = 0; x < frame.width; ++x) count += black(x, 0) + black(x, frame.height - 1);
    }
    cairo_surface_destroy(s);
    return count;
}

DataHandle* data() { return DataHandle::getInstance(); }

/// Runs of the player at one frame size: each opens the screens in turn with taps where the
/// screen shows their buttons, and after each tap dumps the scene and saves a screenshot, kept
/// in the build's artefacts folder.
class TallFrames : public testing_support::PlayerTest, public ::testing::WithParamInterface<Frame> {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const Frame f = GetParam();
        shots_ = fs::path(WHIRLIGO_ARTEFACT_DIR) / "tall-frames" /
                 (std::to_string(f.width) + "x" + std::to_string(f.height));
        fs::create_directories(shots_);
    }

    /// A point of a screen layer (y from the visible bottom) in the script's design coordinates.
    [[nodiscard]] std::string at(float x, float y) const {
        std::ostringstream text;
        text << x << ' ' << visible_.y0 + y;
        return text.str();
    }
    [[nodiscard]] float top() const { return visible_.height; }
    [[nodiscard]] float middle() const { return visible_.height / 2; }

    /// Script lines that dump and shoot the screen as `name`.
    std::string look(const std::string& name) {
        looks_.push_back(name);
        return "dump " + path(name + ".json") + "\nscreenshot " + (shots_ / (name + ".png")).string() + "\n";
    }

    void run(const std::string& script) {
        PlayerOptions o = options(GetParam().width, GetParam().height);
        o.script = writeScript(script);
        ASSERT_EQ(Player(o).run(), 0);
    }

    /// Every look: its buttons wholly inside the frame, its edges covered.
    void checkLooks() {
        const Box frame{0, visible_.y0, 768, visible_.y0 + visible_.height};
        for (const std::string& name : looks_) {
            SCOPED_TRACE(name);
            const rapidjson::Document dump = testing_support::readJsonFile(path(name + ".json"));
            ASSERT_TRUE(dump.IsObject());
            std::vector<Button> buttons;
            collectButtons(dump, 1, 1, buttons);
            // The open drawer lifts the Home layer by 400 and its top row out of the frame.
            const rapidjson::Value* home = testing_support::findDumpNode(dump, [](const rapidjson::Value& n) {
                return std::string(n["kind"].GetString()) == "Home";
            });
            const bool lifted = home && (*home)["position"][1].GetFloat() > visible_.y0 + 1;
            if (name.rfind("welcome", 0) != 0) {
                EXPECT_GE(buttons.size(), 3u);
            }
            for (const Button& b : buttons) {
                const bool outside = b.box.top <= frame.bottom || b.box.bottom >= frame.top ||
                                     b.box.right <= frame.left || b.box.left >= frame.right;
                // The closed drawer's strip waits wholly below the frame.
                if (outside && (lifted || b.what.rfind("ScrollView", 0) == 0)) continue;
                const float e = 0.5f;
                EXPECT_TRUE(b.box.left >= frame.left - e && b.box.right <= frame.right + e &&
                            b.box.bottom >= frame.bottom - e && b.box.top <= frame.top + e)
                    << b.what << " at [" << b.box.left << ", " << b.box.bottom << ", " << b.box.right << ", "
                    << b.box.top << "]";
            }
            EXPECT_EQ(uncoveredEdgePixels(shots_ / (name + ".png"), GetParam()), 0);
        }
    }

    /// A script that opens every screen of a game past the guide in turn, looking at each as
    /// `prefix` + its name.
    std::string everyScreen(const std::string& prefix) {
        const auto look = [&](const std::string& name) { return this->look(prefix + name); };
        std::string script = "wait 0.5\n" + look("home");
        script += "swipe " + at(600, middle() + 150) + " " + at(300, middle() + 150) + " 0.1\nwait 3\n";
        const char* const screens[] = {"upgrade", "boxes", "achievements", "shop"};
        for (int i = 1; i <= 4; ++i) {
            const float x = 76.8f * static_cast<float>(2 * i + 1);
            script += "tap " + at(x, top() - 46) + "\nwait 0.5\n" + look(screens[i - 1]);
        }
        script += "tap " + at(76.8f, top() - 46) + "\nwait 0.5\n";
        script += "tap " + at(40, top() - 200) + "\nwait 0.5\n" + look("settings");
        script += "tap " + at(164, middle()) + "\nwait 0.5\n" + look("language");
        script += "tap " + at(60, top() - 50) + "\nwait 0.3\ntap " + at(60, top() - 50) + "\nwait 0.3\n";
        script += "tap " + at(698, top() - 180) + "\nwait 0.3\n";
        script += "tap " + at(230.4f, 50) + "\nwait 0.5\n" + look("slot-offer");
        script += "tap " + at(526, middle() - 100) + "\nwait 0.3\n";
        script += "tap " + at(384, 113) + "\nwait 0.5\n" + look("drawer");
        return script;
    }

    [[nodiscard]] rapidjson::Document dumpOf(const std::string& name) const {
        return testing_support::readJsonFile(path(name + ".json"));
    }

    Visible visible_{GetParam()};
    fs::path shots_;
    std::vector<std::string> looks_;
};

// Every screen of a game past the guide, opened by taps on its button, a swipe on the upper
// part of the spinner, a prop, a card slot's offer and the drawer.
TEST_P(TallFrames, EveryScreenFitsAndAnswersTouchesWhereItShows) {
    prepare([] {
        data()->setAllSpinnerGold(1000);
        data()->setCurrentDiamondNum(60);
        data()->setCurrentAutoSpeedPropNum(1);
        data()->setCardslotInfoToPlist(0, "isSlotUnLocked", true);
        data()->setCardslotInfoToPlist(1, "isCanUnLocked", true);
    });
    run(everyScreen(""));
    checkLooks();

    const char* const kinds[] = {"Home", "shengjiLayer", "kaixiangLayer", "chengjiuLayer", "shangchengLayer",
                                 "SetUpLayer", "SetLanguageLayer", "PopupLayer", "Home"};
    for (std::size_t i = 0; i < looks_.size(); ++i) EXPECT_TRUE(hasKind(dumpOf(looks_[i]), kinds[i])) << looks_[i];
    // The screens stand at the visible origin; the drawer lifts the Home layer by 400.
    const rapidjson::Document drawer = dumpOf("drawer");
    const rapidjson::Value* home =
        testing_support::findDumpNode(drawer, [](const rapidjson::Value& n) { return std::string(n["kind"].GetString()) == "Home"; });
    ASSERT_NE(home, nullptr);
    EXPECT_NEAR((*home)["position"][1].GetFloat(), visible_.y0 + 400, 0.5);
    EXPECT_FALSE(hasKind(drawer, "PopupLayer"));  // "No" closed the offer

    openStore();
    EXPECT_GT(data()->getAllSpinnerGold(), 1000);  // the swipe turned the spinner
    EXPECT_EQ(data()->getCurrentAutoSpeedPropNum(), 0);
    EXPECT_FALSE(data()->getCardslotInfoFromPlist()[1].isSlotUnLocked);
    engine::Director::destroyInstance();
}

// Every screen in each of the seven languages, a refused upgrade's hint among them: each text a
// player reads lies wholly in the frame (or in its scroll view) and overlaps no other.
class TallFramesText : public TallFrames {};

TEST_P(TallFramesText, EveryTextFitsTheFrameAndItsNeighboursInEveryLanguage) {
    for (int language = 0; language < 7; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));
        fs::remove_all(dir_ / "data");
        fs::create_directories(dir_ / "data");
        prepare([language] {
            SetLanguageLayer::setLanguage(language);
            data()->setAllSpinnerGold(10);
            data()->setCurrentDiamondNum(60);
            data()->setCardslotInfoToPlist(1, "isCanUnLocked", true);
        });
        looks_.clear();
        const std::string prefix = "text-" + std::to_string(language) + "-";
        std::string script = everyScreen(prefix);
        // The drawer closes first: open, it lifts the function menu out of the frame.
        script += "tap " + at(384, 513) + "\nwait 0.5\ntap " + at(230.4f, top() - 46) + "\nwait 0.5\n";
        script += "tap " + at(384, 180) + "\nwait 0.3\n" + look(prefix + "upgrade-hint");
        run(script);
        const Box frame{0, visible_.y0, 768, visible_.y0 + visible_.height};
        for (const std::string& name : looks_) {
            SCOPED_TRACE(name);
            std::vector<TextBox> texts;
            collectLabels(dumpOf(name), 1, 1, false, texts);
            if (name.find("hint") != std::string::npos) {
                // The hint (the upgrade's price of 100 gold), on its plate, keeps clear of the sides.
                const auto hint = std::find_if(texts.begin(), texts.end(),
                                               [](const TextBox& t) { return t.text.find("100") != std::string::npos; });
                ASSERT_NE(hint, texts.end());
                EXPECT_GE(hint->box.left, 24);
                EXPECT_LE(hint->box.right, 768 - 24);
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const TextBox& t = texts[i];
                const float e = 0.5f;
                // The open drawer lifts the function menu, captions and all, wholly out of the
                // frame; a text cut by the frame's edge is still a fault.
                const bool liftedOut = name.ends_with("drawer") && t.box.bottom >= frame.top;
                if (!t.scrolled && !liftedOut) {
                    EXPECT_TRUE(t.box.left >= frame.left - e && t.box.right <= frame.right + e &&
                                t.box.bottom >= frame.bottom - e && t.box.top <= frame.top + e)
                        << "\"" << t.text << "\" at [" << t.box.left << ", " << t.box.bottom << ", " << t.box.right
                        << ", " << t.box.top << "]";
                }
                for (std::size_t j = i + 1; j < texts.size(); ++j) {
                    EXPECT_FALSE(overlap(t.box, texts[j].box))
                        << "\"" << t.text << "\" and \"" << texts[j].text << "\"";
                }
            }
        }
    }
    engine::Director::destroyInstance();
}

// A new player's first session: the welcome pages, then the guide, each step's touch where its
// hole shows the button.
TEST_P(TallFrames, TheWelcomePagesAndTheGuideFit) {
    fs::remove_all(dir_ / "data");
    fs::create_directories(dir_ / "data");
    const std::string spin = "swipe " + at(600, middle() + 150) + " " + at(300, middle() + 150) + " 0.1\n";
    std::string script = "wait 8\n" + look("welcome-1") + "wait 5.9\n" + look("welcome-2") + "wait 1\n" +
                         look("welcome-3") + "wait 2.1\n" + look("guide-spin");
    script += spin + "wait 6\n" + look("guide-gift");
    script += "tap " + at(500, 250) + "\nwait 0.3\n" + look("guide-boxes-tab");
    script += "tap " + at(384, top() - 46) + "\nwait 0.5\n" + look("guide-box");
    script += "tap " + at(384, middle() + 100) + "\nwait 3\n" + look("guide-prizes");
    script += "tap " + at(384, middle() - 440) + "\nwait 0.5\n" + look("guide-upgrade-tab");
    script += "tap " + at(230.4f, top() - 46) + "\nwait 0.5\n" + look("guide-hold");
    script += "down " + at(384, 180) + "\nwait 10.5\nup " + at(384, 180) + "\nwait 0.5\n" + look("guide-home-tab");
    script += "tap " + at(76.8f, top() - 46) + "\nwait 0.5\n" + spin + "wait 8\n" + look("guide-slot");
    script += "tap " + at(76.8f, 50) + "\nwait 0.3\n" + look("guide-unlock");
    script += "tap " + at(242, middle() - 100) + "\nwait 0.5\n" + look("guide-drag");
    script += "down " + at(228, 324) + "\nmove " + at(180, 380) + "\nmove " + at(120, 420) + "\nmove " + at(76.8f, 450) +
              "\nup " + at(76.8f, 450) + "\nwait 0.5\n" + look("guide-props");
    script += "tap " + at(384, middle()) + "\nwait 4.5\n" + look("guide-done");
    run(script);
    checkLooks();

    openStore();
    EXPECT_TRUE(data()->getIsGuideFinish());
    const std::vector<CardslotDataHandle> slots = data()->getCardslotInfoFromPlist();
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots[0].currentSlotSpinnerId, "10002");
    engine::Director::destroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Frames, TallFrames,
                         ::testing::Values(Frame{1080, 2340}, Frame{1080, 2400}, Frame{720, 1600}, Frame{1440, 3200},
                                           Frame{768, 1024}, Frame{432, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// A small phone, a tall one and a tablet: the other tall frames lay out as the tall one.
INSTANTIATE_TEST_SUITE_P(Frames, TallFramesText,
                         ::testing::Values(Frame{1080, 2340}, Frame{768, 1024}, Frame{432, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
