/*
 * Opens a long list of screens in every language and in two frame sizes, then checks what is
 * drawn: the wording, the glyphs, the pictures with words, and whether each text stays inside its
 * box and the frame. screens() holds the steps that lead to each state and the table key that
 * proves it was reached. SetUp() builds the stage, starts Home and runs those steps; the test body
 * then walks the running scene, traces each label back to table keys by pattern, and compares
 * rectangles in world coordinates. Language, network and guide flag are set before Home starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/render/Font.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "screens/settings/SetUpLayer.h"
#include "screens/welcome/WelcomePage.h"
#include "support/GameStage.h"
#include "ui/PopupLayer.h"
#include "ui/TextTable.h"

namespace {

using engine::Vec2;

DataHandle* data() { return DataHandle::getInstance(); }
// Gives access to calls that the general bridge type may lack, such as setNetwork(). It works only
// where the singleton is a Public_Desktop.
Public_Desktop& bridge() { return *dynamic_cast<Public_Desktop*>(Public_universal::getInstance()); }

// Indexed by language number, so the order is fixed. The names are also the folder names looked
// for in picture paths and a part of the test names.
constexpr const char* kLanguageNames[] = {"Chinese", "English", "German", "Russian", "French", "Portuguese", "Spanish"};

// Texts that are the same word in English and in some other language: brand names, and words
// such as "Version" that these languages share.
const std::set<std::string> kSameAsEnglish = {"share.wechat", "share.weibo",   "share.moments",
                                              "desktop.shareWeibo", "about.version", "desktop.video"};

/// What a test opens, on a Home screen already on the stage in the test's language.
struct Screen {
    // Becomes part of the test name, so it must differ from the others. A name that begins with
    // "welcome" also turns on the check that pictures with words are present.
    const char* name;
    /// The guide unfinished: a new game, which starts the guide.
    bool newGame;
    // Called at the end of SetUp(), when Home has already run two frames.
    std::function<void(testing_support::GameStage&, Home*)> open;
    /// A text the screen must show; empty for a screen of pictures only.
    std::string shows = {};
};

// Turns a point on Home into a stage point, which differs wherever Home does not stand at the
// origin of the frame.
Vec2 onHome(const Home* home, Vec2 p) { return p + home->getPosition(); }
float H(const Home* home) { return home->visibleSize.height; }

void openFunction(Home* home, int index, testing_support::GameStage& stage) {
    home->jumpToFunctionInterface(index);
    stage.frames(2);
}

// One tap serves several refusals. Which of them appears depends on the spinner data that the
// caller stored beforehand.
void pressUpgrade(testing_support::GameStage& stage, Home* home) {
    openFunction(home, 1, stage);
    stage.tap(onHome(home, Vec2(384, 180)));
}

// Puts the layer straight onto Home without a tap on its button. Callers that go on to tap inside
// it run two frames first.
SetUpLayer* openSettings(Home* home) {
    SetUpLayer* settings = SetUpLayer::create();
    home->addChild(settings, 35);
    return settings;
}

// Sixty diamonds cover the dearest offer, 50 for thirty boxes, so each card brings up its
// question. Cards run left to right and then down: card 2 lies at (192, H / 2 - 300).
void openShopCard(testing_support::GameStage& stage, Home* home, bool propsPage, int card) {
    data()->setCurrentDiamondNum(60);
    openFunction(home, 4, stage);
    // The tab is measured from the composed top and the cards from the middle of the visible
    // height, so the two need different values on this screen.
    if (propsPage) stage.tap(onHome(home, Vec2(566, home->composedTop() - 250)));
    stage.frames(1);
    const float x = card % 2 == 0 ? 192.0f : 576.0f;
    const float y = card < 2 ? H(home) / 2 + 40 : H(home) / 2 - 300;
    stage.tap(onHome(home, Vec2(x, y)));
}

// Replaces the running scene, so Home is no longer what gets checked. The waiting time picks the
// page: 3 seconds for the first, 11 for the second.
void showWelcome(testing_support::GameStage& stage, float seconds) {
    engine::Director::getInstance()->replaceScene(WelcomePage::createScene());
    stage.seconds(seconds);
}

std::vector<Screen> screens() {
    using Stage = testing_support::GameStage;
    // Each entry reaches its state by stored data, direct calls or taps. The key at its end
    // matters: without it, a tap that missed its button would still pass, with just Home's own
    // labels checked.
    std::vector<Screen> all = {
        {"home", false, [](Stage&, Home*) {}, "menu.spinner"},
        {"gift offer", false,
         [](Stage& stage, Home* home) {
             // SetUp() has switched the network off, so this entry turns it on again before the
             // event goes out.
             bridge().setNetwork(true);
             engine::Director::getInstance()->getEventDispatcher().dispatchCustomEvent("_SPINNER_LITTLEGIFTBOX");
             stage.tap(onHome(home, Vec2(500, 250)));
         }, "home.giftOffer"},
        {"slot offer", false,
         [](Stage& stage, Home* home) {
             data()->setCardslotInfoToPlist(2, "isCanUnLocked", true);
             // Redraws the slots after the stored flag has changed, before the cell is tapped.
             home->addOrRefreshSlots();
             stage.tap(home->cardSlots[2].cellNode->getPosition() + home->getPosition());
         }, "slot.unlockOffer"},
        {"slot offer, thousands", false,
         [](Stage& stage, Home* home) {
             data()->setCardslotInfoToPlist(4, "isCanUnLocked", true);
             home->addOrRefreshSlots();
             // The same steps as for slot 2 lead to another key here, so both wordings of the
             // offer are covered.
             stage.tap(home->cardSlots[4].cellNode->getPosition() + home->getPosition());
         }, "slot.unlockOfferThousands"},
        {"too little gold for a slot", false,
         [](Stage& stage, Home* home) {
             data()->setCardslotInfoToPlist(1, "isCanUnLocked", true);
             home->addOrRefreshSlots();
             stage.tap(home->cardSlots[1].cellNode->getPosition() + home->getPosition());
             // Answers yes to the offer that the tap before it opened; the refusal comes after
             // that answer.
             stage.tap(onHome(home, Vec2(242, H(home) / 2 - 100)));
         }, "slot.goldShort"},
        {"offline payout", false, [](Stage&, Home* home) { home->hangUpGetGoldLayer(1234); }, "offline.payout"},
        {"no network for the payout", false,
         [](Stage&, Home* home) {
             // A stored profit together with the network that SetUp() left off leads to the
             // notice.
             data()->setHangUpProfit(500);
             home->openExtraProfit(true);
         }, "offline.noNetwork"},
        {"upgrade", false, [](Stage& stage, Home* home) { openFunction(home, 1, stage); }, "upgrade.button"},
        {"upgrade refusal: gold", false, pressUpgrade, "upgrade.needGold"},
        {"upgrade refusal: top level", false,
         [](Stage& stage, Home* home) {
             data()->setSpinnerInfoToPlist("10005", "SpinnerIsUnLocked", true);
             data()->setCurrentSpinnerId("10005");
             pressUpgrade(stage, home);
         }, "upgrade.topLevel"},
        {"upgrade refusal: upgraded", false,
         [](Stage& stage, Home* home) {
             // The two entries differ in what is stored: here 10001 counts as upgraded, in the
             // next one 10002 is already unlocked.
             data()->setSpinnerInfoToPlist("10001", "SpinnerIsUpgraded", true);
             pressUpgrade(stage, home);
         }, "upgrade.upgradedAlready"},
        {"upgrade refusal: owned", false,
         [](Stage& stage, Home* home) {
             data()->setSpinnerInfoToPlist("10002", "SpinnerIsUnLocked", true);
             pressUpgrade(stage, home);
         }, "upgrade.upgradeOwned"},
        {"upgrade done", false,
         [](Stage& stage, Home* home) {
             data()->setAllSpinnerGold(500);
             openFunction(home, 1, stage);
             // Held, not tapped: 11.5 seconds pass between touching and letting go, and then the
             // text for the new spinner must be on the screen.
             stage.touchDown(onHome(home, Vec2(384, 180)));
             stage.seconds(11.5f);
             stage.touchUp(onHome(home, Vec2(384, 180)));
         }, "upgrade.new"},
        {"boxes", false, [](Stage& stage, Home* home) { openFunction(home, 2, stage); }, "menu.boxes"},
        {"box reopen offer", false,
         [](Stage& stage, Home* home) {
             bridge().setNetwork(true);
             data()->setCurrentBoxNum(3);
             openFunction(home, 2, stage);
             stage.tap(onHome(home, Vec2(384, H(home) / 2 + 100)));
             // Leaves time for what the first tap started, so that the second tap meets its
             // result.
             stage.seconds(2.5f);
             stage.tap(onHome(home, Vec2(384, H(home) / 2)));
         }, "box.reopenOffer"},
        {"achievements", false, [](Stage& stage, Home* home) { openFunction(home, 3, stage); }, "achievement.slots"},
        {"shop", false, [](Stage& stage, Home* home) { openFunction(home, 4, stage); }, "shop.tabDiamonds"},
        {"settings", false, [](Stage&, Home* home) { openSettings(home); }, "settings.language"},
        {"sound switched", false,
         [](Stage& stage, Home* home) {
             openSettings(home);
             stage.frames(2);
             stage.tap(onHome(home, Vec2(384, H(home) / 2 + 250)));
         }, "settings.soundOn"},
        {"about page", false,
         [](Stage& stage, Home* home) {
             openSettings(home);
             stage.frames(2);
             stage.tap(onHome(home, Vec2(384, H(home) / 2 - 250)));
         }, "about.collect"},
        {"share sheet", false, [](Stage&, Home* home) { openSettings(home)->share_ANDROID(); }, "share.moments"},
        {"language list", false,
         [](Stage& stage, Home* home) {
             openSettings(home);
             stage.frames(2);
             stage.tap(onHome(home, Vec2(164, H(home) / 2)));
         }},
        {"share notice", false, [](Stage&, Home*) { SetUpLayer::shareTo(SetUpLayer::ShareTarget::WeChatMoments); },
         "desktop.shared"},
        {"video", false, [](Stage&, Home*) { bridge().showRewardBasedVideoAd(false); }, "desktop.video"},
        {"advertisement", false, [](Stage&, Home*) { bridge().showInterstitialAd(); }, "desktop.advert"},
        {"waiting for the network", false, [](Stage&, Home* home) { home->showRequestWaitLayer(); }, "wait.network"},
        {"welcome page 1", false, [](Stage& stage, Home*) { showWelcome(stage, 3); }},
        {"welcome page 2", false, [](Stage& stage, Home*) { showWelcome(stage, 11); }},
    };
    // Screen keeps its name as a bare pointer, so the names are literals. One put together in the
    // loop as a std::string would be gone before a test could print it.
    static const char* const kPacks[] = {"diamond pack 0", "diamond pack 1", "diamond pack 2", "diamond pack 3"};
    static const char* const kOffers[] = {"shop offer 0", "shop offer 1", "shop offer 2", "shop offer 3"};
    // By card on the props page. Cards 2 and 3 both sell boxes and share one entry, whose
    // placeholders take the differing numbers.
    static const char* const kQuestions[] = {"shop.buyGoldProps", "shop.buySpeedProps", "shop.buyBoxes", "shop.buyBoxes"};
    // Each opener captures card by value, because it runs long after this loop has ended.
    for (int card = 0; card < 4; ++card) {
        all.push_back({kPacks[card], false,
                       [card](Stage& stage, Home* home) { openShopCard(stage, home, false, card); }, "shop.buyDiamonds"});
        all.push_back({kOffers[card], false, [card](Stage& stage, Home* home) { openShopCard(stage, home, true, card); },
                       kQuestions[card]});
    }
    static const char* const kSteps[] = {"guide step 0",  "guide step 1",  "guide step 2",  "guide step 3",
                                         "guide step 4",  "guide step 5",  "guide step 6",  "guide step 7",
                                         "guide step 8",  "guide step 9",  "guide step 10", "guide step 11",
                                         "guide step 12", "guide step 13", "guide step 14"};
    // The upper bound has to match the last entry of kSteps. Step 10 must show its own question,
    // while the other steps are recognised by the shop's name in Home's menu.
    for (int step = 0; step <= 14; ++step)
        all.push_back({kSteps[step], true, [step](Stage&, Home* home) { home->openGuide(step); },
                       step == 10 ? "guide.unlockOffer" : "menu.shop"});
    return all;
}

struct Frame {
    int width, height;
};

using Case = std::tuple<Screen, int, Frame>;

// Prints the name alone, as the opener held in the struct has no readable form.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }
void PrintTo(const Frame& frame, std::ostream* out) { *out << frame.width << "x" << frame.height; }

// For example, "gift offer" in language 1 on the narrow frame becomes gift_offer_English_768.
// GoogleTest allows just letters, digits and underscores here. The height is left out, so two
// frames of equal width would give the same name twice.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + kLanguageNames[std::get<1>(info.param)] + "_" +
                       std::to_string(std::get<2>(info.param).width);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

/// The laid-out text of a label in world coordinates: its lines' ink box, ascender to descender.
engine::Rect worldBox(const engine::Label& label) {
    // The limits start the wrong way round, so the first line with glyphs replaces all four. If
    // there is no such line, left stays above right and an empty rectangle is returned.
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    const engine::FontMetrics& m = label.getFontMetrics();
    for (const engine::LabelLine& line : label.getLines()) {
        if (line.glyphs.empty()) continue;
        left = std::min(left, line.x);
        right = std::max(right, line.x + line.width);
        // The descender is added because it is negative below the baseline: with a baseline of 20,
        // a descender of -5 and an ascender of 15 the line reaches from 15 to 35.
        bottom = std::min(bottom, line.baseline + m.descender);
        top = std::max(top, line.baseline + m.ascender);
    }
    if (left > right) return {};
    const Vec2 a = label.convertToWorldSpace(Vec2(left, bottom));
    const Vec2 b = label.convertToWorldSpace(Vec2(right, top));
    // A mirrored node swaps the two corners, so the smaller coordinate is taken as the origin and
    // the distance as the size.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// The same conversion as in worldBox(), but for a node's content size, so the two results can be
// compared directly.
engine::Rect worldRectOf(const engine::Node& node) {
    const engine::Size s = node.getContentSize();
    const Vec2 a = node.convertToWorldSpace(Vec2(0, 0));
    const Vec2 b = node.convertToWorldSpace(Vec2(s.width, s.height));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// Allows one unit of overhang on each side: 9.5 to 100.4 still counts as inside 10 to 100, while
// 8.9 does not.
bool within(const engine::Rect& inner, const engine::Rect& outer) {
    constexpr float e = 1;
    return inner.getMinX() >= outer.getMinX() - e && inner.getMaxX() <= outer.getMaxX() + e &&
           inner.getMinY() >= outer.getMinY() - e && inner.getMaxY() <= outer.getMaxY() + e;
}

// Prints both corners, not origin and size, so an overhang can be read off by comparing two of
// these texts.
std::string describe(const engine::Rect& r) {
    return "[" + std::to_string(r.getMinX()) + ", " + std::to_string(r.getMinY()) + " .. " +
           std::to_string(r.getMaxX()) + ", " + std::to_string(r.getMaxY()) + "]";
}

struct ShownLabel {
    // Points into the running scene and does not keep the label alive, so no frame may run between
    // collecting and checking.
    const engine::Label* label;
    bool scrolled;  // inside a scroll view, which clips it to its own box
};

// Pictures with words, which exist once per language folder.
bool worded(const std::string& picture) {
    // The whole file name after the last slash must match: "ok01_03.png" and "zi06_03.png" do,
    // "zi07_03.png" does not. A new picture with words has to be added here, or its language
    // folder goes unchecked.
    static const std::regex kWorded(R"((ok|yes|no|buy|chongkai|lingqu)0[12]_03\.png|zi0[1-6]_03\.png)");
    const std::size_t slash = picture.find_last_of('/');
    return std::regex_match(slash == std::string::npos ? picture : picture.substr(slash + 1), kWorded);
}

void collectWordedPictures(const engine::Node* node, std::vector<std::string>& out) {
    // A hidden node ends the walk for everything below it, since its children are not drawn
    // either.
    if (!node->isVisible()) return;
    if (const auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
        if (worded(sprite->getPictureName())) out.push_back(sprite->getPictureName());
    }
    for (const engine::Node* child : node->getChildren()) collectWordedPictures(child, out);
}

void collectLabels(const engine::Node* node, bool scrolled, std::vector<ShownLabel>& out) {
    if (!node->isVisible()) return;
    if (const auto* label = dynamic_cast<const engine::Label*>(node)) out.push_back({label, scrolled});
    // Set after the node itself was handled, so it applies to what lies below a scroll view. Being
    // passed by value, it does not spill over to siblings.
    scrolled = scrolled || dynamic_cast<const engine::ScrollView*>(node) != nullptr;
    for (const engine::Node* child : node->getChildren()) collectLabels(child, scrolled, out);
}

// The box a label must keep to: the picture or button it is written on, the panel of its
// dialog, the plate of a notice; none for a label standing on a screen.
const engine::Node* boxOf(const engine::Label& label) {
    const engine::Node* parent = label.getParent();
    if (dynamic_cast<const engine::Sprite*>(parent) || dynamic_cast<const engine::MenuItem*>(parent)) return parent;
    if (const auto* color = dynamic_cast<const engine::LayerColor*>(parent)) return color;
    // In a dialog the label and the panel are siblings, so the panel is looked for among the
    // parent's children by its picture name, and the first match is used.
    if (dynamic_cast<const PopupLayer*>(parent)) {
        for (const engine::Node* sibling : parent->getChildren()) {
            const auto* sprite = dynamic_cast<const engine::Sprite*>(sibling);
            if (sprite && sprite->getPictureName().find("tanchuang") != std::string::npos) return sprite;
        }
    }
    return nullptr;
}

// Puts a backslash before each character with a meaning in a pattern. Otherwise the question mark
// that ends many dialogs would make the letter before it optional and never match itself.
std::string regexEscaped(const std::string& text) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// A table entry as a pattern: each placeholder stands for what the game puts there.
std::regex patternOf(const std::string& entry) {
    // A control character that the escaping below leaves alone. Filling in ".+" at once would not
    // work, since its dot and plus would be escaped as well.
    const std::string marker = "\x01";
    // Eight markers serve entries with up to eight placeholders.
    const std::string pattern = regexEscaped(TextTable::fill(entry, std::vector<std::string>(8, marker)));
    std::string out;
    // "Get \x01/10 Boxes" turns into "Get .+/10 Boxes", which matches "Get 33/10 Boxes".
    for (char c : pattern) out += c == '\x01' ? std::string(".+") : std::string(1, c);
    return std::regex(out);
}

// The keys whose text, in `language`, reads `shown`.
std::vector<std::string> keysShowing(const std::string& shown, int language) {
    std::vector<std::string> keys;
    TextTable& table = *TextTable::getInstance();
    // All matches are kept, as two keys can share a text and a placeholder can match a lot. The
    // caller must therefore not expect a single key.
    for (const std::string& key : table.keys()) {
        const std::string entry = table.entry(key, language);
        if (!entry.empty() && std::regex_match(shown, patternOf(entry))) keys.push_back(key);
    }
    return keys;
}

// Lets texts such as "33/10" or "x2" through without a table key. An empty text passes too, but
// the test skips those earlier.
bool onlyNumbers(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || std::isspace(static_cast<unsigned char>(c)) ||
               c == '.' || c == ',' || c == '/' || c == ':' || c == 'x' || c == '+';
    });
}

class ScreenTexts : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        const auto& [screen, language, frame] = GetParam();
        // The frame size is known only once the parameter is read, which is why the stage is an
        // optional that is filled here. The calls below rely on it.
        stage.emplace(engine::Size(static_cast<float>(frame.width), static_cast<float>(frame.height)));
        // Set before Home starts, so that Home's own texts are already made in this language.
        stage->setLanguage(language);
        // No server to ask: a reply that never comes would keep the test waiting.
        bridge().setNetwork(false);
        // Must be stored before startHome(), because entering Home with the guide unfinished is
        // what starts the guide.
        data()->setIsGuideFinish(!screen.newGame);
        home = stage->startHome();
        ASSERT_NE(home, nullptr);
        stage->frames(2);
        screen.open(*stage, home);
        // Gives what the opener added some frames to appear before the test looks at it.
        stage->frames(12);
    }

    std::optional<testing_support::GameStage> stage;
    Home* home = nullptr;
};

// Every label on the screen: a text of the table in the screen's language (or a bare number),
// English only in English, drawn with a font that has each of its glyphs, and inside both its
// box and the frame.
TEST_P(ScreenTexts, AreInTheLanguageAndFitTheirBoxes) {
    const int language = std::get<1>(GetParam());
    std::vector<ShownLabel> labels;
    // Starts at the running scene, not at Home, so notices placed on the scene and the welcome
    // pages are covered too.
    collectLabels(engine::Director::getInstance()->getRunningScene(), false, labels);
    const Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // The visible part need not begin at (0, 0), so its origin is taken along with its size.
    const engine::Rect frame(origin.x, origin.y, visible.width, visible.height);
    std::set<std::string> shownKeys;
    for (const ShownLabel& shown : labels) {
        const engine::Label& label = *shown.label;
        const std::string& text = label.getString();
        SCOPED_TRACE("label \"" + text + "\"");
        // collectLabels() goes by isVisible() alone, so a label that is fully transparent has to
        // be left out here.
        if (text.empty() || label.getDisplayedOpacity() == 0) continue;
        if (!onlyNumbers(text)) {
            const std::vector<std::string> keys = keysShowing(text, language);
            EXPECT_FALSE(keys.empty()) << "not a text of the table in " << kLanguageNames[language];
            // Gathered over all labels for the final check of the key that the screen must show.
            shownKeys.insert(keys.begin(), keys.end());
            if (language != TextTable::kEnglish) {
                for (const std::string& key : keys) {
                    const std::string english = TextTable::getInstance()->entry(key, TextTable::kEnglish);
                    // Catches entries left untranslated: a text fails if it also reads as the
                    // English entry of its own key, unless that key is listed as the same in both.
                    EXPECT_TRUE(kSameAsEnglish.count(key) || !std::regex_match(text, patternOf(english)))
                        << "English text \"" << key << "\" outside English";
                }
            }
        }
        for (const engine::LabelLine& line : label.getLines()) {
            for (const engine::LabelGlyph& glyph : line.glyphs) {
                // A space draws nothing, so the font need not have a glyph for it.
                if (glyph.codepoint == U' ') continue;
                EXPECT_TRUE(label.getFont()->hasGlyph(glyph.codepoint))
                    << label.getFontFile() << " has no glyph U+" << std::hex << static_cast<unsigned>(glyph.codepoint);
            }
        }
        const engine::Rect box = worldBox(label);
        // Scrolled text may lie beyond the frame, because its view clips it. It still has to fit
        // its own box.
        bool offScreen = shown.scrolled;
        if (const engine::Node* owner = boxOf(label)) {
            const engine::Rect ownerBox = worldRectOf(*owner);
            EXPECT_TRUE(within(box, ownerBox)) << describe(box) << " outside its box " << describe(ownerBox);
            // A button that the open drawer lifts wholly out of the frame takes its words along.
            offScreen = offScreen || !ownerBox.intersectsRect(frame);
        }
        if (!offScreen) {
            EXPECT_TRUE(within(box, frame)) << describe(box) << " past the frame " << describe(frame);
        }
    }
    std::vector<std::string> pictures;
    collectWordedPictures(engine::Director::getInstance()->getRunningScene(), pictures);
    for (const std::string& picture : pictures) {
        // For language 2, for instance, the path must contain "German/".
        EXPECT_NE(picture.find(std::string(kLanguageNames[language]) + "/"), std::string::npos)
            << picture << " is not the " << kLanguageNames[language] << " picture";
    }
    // The welcome pages are pictures with words only.
    if (std::string(std::get<0>(GetParam()).name).rfind("welcome", 0) == 0) {
        // Without this check a page whose pictures never appeared would pass, having nothing to
        // compare.
        EXPECT_FALSE(pictures.empty());
    }
    // Held as a key and not as a text, so one value serves all languages.
    const std::string& expected = std::get<0>(GetParam()).shows;
    if (!expected.empty()) {
        EXPECT_TRUE(shownKeys.count(expected)) << "\"" << expected << "\" is not on the screen";
    }
    // A line containing "texts:" fails the test even if it was logged while the screen was still
    // being opened.
    for (const std::string& line : stage->logLines()) {
        EXPECT_EQ(line.find("texts:"), std::string::npos) << line;
    }
}

// Every screen runs in each language on both frames, so with seven languages one more entry in
// screens() means 14 more tests. The second frame is taller for its width, about 2.17 to 1 against
// 1.78 to 1.
INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenTexts,
                         ::testing::Combine(::testing::ValuesIn(screens()), ::testing::Range(0, TextTable::kLanguageCount),
                                            ::testing::Values(Frame{768, 1366}, Frame{1080, 2340})),
                         caseName);

}  // namespace
