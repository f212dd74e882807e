/*
 * Checks where Home and the nodes under it stand on the screen while the drawer raises the layer
 * by 400. Each test seeds the store, plays a script of taps and waits that dumps the node tree at
 * chosen moments, and then walks a table with one row of expectations per dump. The heights
 * compared are the "world" ones, so a node that moves with the layer shows the 400 and one that
 * makes up for it does not.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "Player.h"
#include "data/DataHandle.h"
#include "desktop/PlayerTest.h"
#include "support/DumpJson.h"

namespace {

using testing_support::findDumpNode;
using testing_support::findDumpNodes;
using testing_support::readJsonFile;

using HomeDrawer = testing_support::PlayerTest;

constexpr double kHeight = 1366;

DataHandle* data() { return DataHandle::getInstance(); }

// Writes both sides of the link, the slot's record and the spinner's own flags, so that the store
// agrees with itself on which spinner is in play. Call it from within prepare(), as it writes
// through data().
void putInSlot(int slot, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
    data()->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
    data()->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", spinnerId);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUnLocked", true);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUsed", true);
}

// A missing key or a value that is not a string reads as "", so the searches below can test any
// node without an assertion.
std::string text(const rapidjson::Value& node, const char* key) {
    return node.HasMember(key) && node[key].IsString() ? node[key].GetString() : "";
}

// Points into the dump it was given, so it is valid only as long as that document; nullptr if
// nothing matches.
const rapidjson::Value* ofKind(const rapidjson::Value& root, const std::string& kind) {
    return findDumpNode(root, [&](const rapidjson::Value& n) { return text(n, "kind") == kind; });
}

double worldY(const rapidjson::Value& node) { return node["world"][1].GetDouble(); }

// Spinner 10047 carries one particle effect at z 4, which must stay centred on the spinner.
// The handle rises with the layer: at y 113 on the screen while closed, at 513 while open.
TEST_F(HomeDrawer, ADoubleTapOnTheHandleKeepsTheEffectOnTheSpinner) {
    prepare([] { data()->setCurrentSpinnerId("10047"); });
    PlayerOptions o = options();
    // The taps of a pair have no wait between them and must act as one: the first pair leaves the
    // drawer open, the second leaves it closed. The second pair aims at 113 + 400 = 513, where the
    // raised handle now is.
    o.script = writeScript("wait 0.5\ntap 384 113\ntap 384 113\nwait 0.5\ndump " + path("open.json") +
                           "\ntap 384 513\ntap 384 513\nwait 0.5\ndump " + path("closed.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);

    struct Expected {
        const char* file;
        const char* handle;
        double homeY;
        double spinnerY;  // on the screen
    };
    // Open, the spinner sits 170 lower within a layer that is 400 higher: 683 - 170 + 400 = 913 on
    // the screen. Closed, it is back at 683.
    const Expected states[] = {{"open.json", "down", 400, kHeight / 2 - 170 + 400}, {"closed.json", "up", 0, kHeight / 2}};
    for (const Expected& e : states) {
        SCOPED_TRACE(e.file);
        const auto dump = readJsonFile(path(e.file));
        ASSERT_FALSE(dump.HasParseError());
        const rapidjson::Value* home = ofKind(dump, "Home");
        ASSERT_NE(home, nullptr);
        EXPECT_DOUBLE_EQ(worldY(*home), e.homeY);
        // Either picture of the handle is accepted here; its name is what tells the direction,
        // "down" while the drawer is open.
        const rapidjson::Value* handle = findDumpNode(*home, [](const rapidjson::Value& n) {
            return text(n, "texture") == "res/mainInterFace/xiahua_02.png" ||
                   text(n, "texture") == "res/mainInterFace/shanghua_02.png";
        });
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(text(*handle, "name"), e.handle);
        const rapidjson::Value* spinner = findDumpNode(*home, [](const rapidjson::Value& n) {
            return text(n, "name") == "10047" && n["z"].GetInt() == 3;
        });
        const rapidjson::Value* effect = ofKind(*home, "ParticleSystem");
        ASSERT_NE(spinner, nullptr);
        ASSERT_NE(effect, nullptr);
        EXPECT_NEAR(worldY(*spinner), e.spinnerY, 0.01);
        // Compared with the spinner's measured place and not with a fixed number, so an effect
        // left behind by the layer's move shows up even if the spinner is right.
        EXPECT_NEAR(worldY(*effect), worldY(*spinner), 0.01);
        EXPECT_NEAR((*effect)["world"][0].GetDouble(), (*spinner)["world"][0].GetDouble(), 0.01);
    }
}

// Every dialog Home opens covers the visible screen (origin 0, panel at H/2) while the drawer
// keeps the layer raised by 400: the offline dialogs on return and the unlock offer.
TEST_F(HomeDrawer, DialogsShowOnTheScreenWithTheDrawerOpen) {
    // Slots 0 to 2 get spinners 10002 to 10004, and slot 3 is left locked but open to an offer,
    // which the last tap of the script asks for.
    prepare([] {
        for (int slot = 0; slot < 3; ++slot) putInSlot(slot, std::to_string(10002 + slot));
        data()->setCardslotInfoToPlist(3, "isCanUnLocked", true);
        data()->setServerTime("2026-1-1 12:0:0");
    });
    // The dialog buttons are tapped at 583, which is 683 - 100 with no 400 added, because the
    // dialogs stay on the screen. The slot does move with the layer: 50 + 400 = 450.
    PlayerOptions o = options();
    // Away two hours without a network: No takes the reduced share; then the offer for slot 3,
    // which the raised layer shows at y 450.
    o.script = writeScript("wait 0.5\ntap 384 113\nwait 0.5\nbackground\nwait 7300\nforeground\nwait 0.5\ndump " +
                           path("nonet.json") + "\ntap 526 583\nwait 0.2\ndump " + path("payout.json") +
                           "\ntap 384 583\nwait 0.2\ntap 537.6 450\nwait 0.2\ndump " + path("offer.json") + "\n");
    ASSERT_EQ(Player(o).run(), 0);

    struct Expected {
        const char* file;
        const char* text;
        // Whether a half-transparent grey layer is expected as well as the dialog's own dimming;
        // only the payout has it.
        bool cover;
    };
    const Expected dialogs[] = {
        {"nonet.json", "Network can get the full\n amount of offline income Oh", false},
        {"payout.json", "You have harvested gold coins\n during offline: 21", true},
        {"offer.json", "Whether or not to spend\n 10000 coins to unlock the\n current card slot", false},
    };
    for (const Expected& e : dialogs) {
        SCOPED_TRACE(e.file);
        const auto dump = readJsonFile(path(e.file));
        ASSERT_FALSE(dump.HasParseError());
        const rapidjson::Value* home = ofKind(dump, "Home");
        ASSERT_NE(home, nullptr);
        EXPECT_DOUBLE_EQ(worldY(*home), 400);
        // Exactly one: the dialog answered before must be gone by the time the next one is dumped.
        const auto popups = findDumpNodes(*home, [](const rapidjson::Value& n) { return text(n, "kind") == "PopupLayer"; });
        ASSERT_EQ(popups.size(), 1u);
        const rapidjson::Value& popup = *popups[0];
        // The popup is found under Home, which stands at 400, so a world height of 0 means that
        // its own position cancels the raise.
        EXPECT_DOUBLE_EQ(worldY(popup), 0);
        const rapidjson::Value* label = ofKind(popup, "Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(text(*label, "text"), e.text);
        const rapidjson::Value* dim = ofKind(popup, "LayerColor");
        ASSERT_NE(dim, nullptr);
        EXPECT_DOUBLE_EQ(worldY(*dim), 0);
        // From 0 upwards at least the full 1366, so no strip of the raised layer is left undimmed.
        EXPECT_GE((*dim)["size"][1].GetDouble(), kHeight);
        const rapidjson::Value* panel = findDumpNode(popup, [](const rapidjson::Value& n) {
            return text(n, "texture") == "res/Popup/tanchuang_03.png";
        });
        ASSERT_NE(panel, nullptr);
        EXPECT_DOUBLE_EQ(worldY(*panel), kHeight / 2);
        // Searched from Home, with colour and opacity in the test, because the popup's dimming is
        // a LayerColor too and must not be taken for this one.
        const rapidjson::Value* cover = findDumpNode(*home, [](const rapidjson::Value& n) {
            return text(n, "kind") == "LayerColor" && n["color"][0].GetInt() == 128 && n["opacity"].GetInt() == 128;
        });
        // Checked both ways, so a cover left over after the payout fails on the offer's row.
        EXPECT_EQ(cover != nullptr, e.cover);
        if (cover) {
            EXPECT_DOUBLE_EQ(worldY(*cover), 0);
        }
    }
}

}  // namespace
