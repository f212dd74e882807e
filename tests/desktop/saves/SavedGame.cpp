/*
 * Arranges a stored game for tests that run the player as a separate process, and judges what such
 * runs leave behind. arrangeGame writes the tables through DataHandle, then opens a Home screen to
 * measure where a script must touch, and closes the store. A test can then copy the directory, run
 * the player on it, read the result with readSavedState and hand that to tornParts. These
 * functions share the process-wide Director and DataHandle, so they work on whatever writable
 * directory is current, and the store is closed between steps because the player opens the same
 * files.
 */
#include "desktop/saves/SavedGame.h"

#include <algorithm>
#include <set>

#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "support/ChildProcess.h"

namespace saves_tests {

namespace {

DataHandle* data() { return DataHandle::getInstance(); }

// Writes all four values that tornParts later cross-checks; leaving one out would make the
// arranged game itself count as torn.
void putInSlot(int slot, const std::string& spinnerId) {
    data()->setCardslotInfoToPlist(slot, "isSlotUnLocked", true);
    data()->setCardslotInfoToPlist(slot, "isSlotEmpty", false);
    data()->setCardslotInfoToPlist(slot, "currentSlotSpinnerId", spinnerId);
    data()->setSpinnerInfoToPlist(spinnerId, "SpinnerIsUsed", true);
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const SavedState& s) {
    out << "slots";
    for (std::size_t i = 0; i < s.slotIds.size(); ++i) {
        out << " [" << s.slotIds[i] << (s.slotEmpty[i] ? " empty" : "") << (s.slotUnlocked[i] ? "" : " locked") << "]";
    }
    return out << " used " << join(s.used) << " owned " << join(s.unlocked) << " main " << s.main << " gold " << s.gold
               << " lifetime " << s.lifetimeGold << " purse " << s.purse;
}

SavedState readSavedState() {
    // A player process may have changed the files since this process last read them, so the store
    // is closed before recovery and reading.
    engine::Director::getInstance()->getUserDefault().close();
    data()->recoverStoredState();
    SavedState s;
    // The three vectors grow together, so one index means the same slot in each; tornParts takes
    // that index as the slot number.
    for (const CardslotDataHandle& slot : data()->getCardslotInfoFromPlist()) {
        s.slotIds.push_back(slot.currentSlotSpinnerId);
        s.slotEmpty.push_back(slot.isSlotEmpty);
        s.slotUnlocked.push_back(slot.isSlotUnLocked);
    }
    for (const SpinnerModel& model : data()->getSpinnerAllInfoFromPlist()) {
        if (model.isUsed) s.used.push_back(std::to_string(model.spinnerIndex));
        if (model.isUnLocked) s.unlocked.push_back(std::to_string(model.spinnerIndex));
    }
    s.main = data()->getCurrentSpinnerId();
    // With no main spinner stored, 10001 stands in, so that tornParts always has a main spinner to
    // count as in play.
    if (s.main.empty()) s.main = "10001";
    s.gold = data()->getAllSpinnerGold();
    s.lifetimeGold = data()->getHistoryAllGoldNum();
    s.purse = data()->getHangUpProfit();
    engine::Director::getInstance()->getUserDefault().close();
    return s;
}

std::vector<std::string> tornParts(const SavedState& s, std::int64_t spentBefore, const std::map<int, std::int64_t>& prices) {
    std::vector<std::string> torn;
    std::vector<std::string> inPlay{s.main};
    std::int64_t spent = spentBefore;
    for (std::size_t i = 0; i < s.slotIds.size(); ++i) {
        const std::string slot = "slot " + std::to_string(i);
        if (s.slotEmpty[i] != s.slotIds[i].empty()) torn.push_back(slot + ": its empty flag disagrees with its spinner");
        if (!s.slotIds[i].empty()) {
            if (!s.slotUnlocked[i]) torn.push_back(slot + ": a spinner in a locked slot");
            inPlay.push_back(s.slotIds[i]);
        }
        auto price = prices.find(static_cast<int>(i));
        // A price counts once its slot is unlocked. With spentBefore 100 and slot 3 priced at 500,
        // lifetime minus held gold must be 100 while slot 3 is locked and 600 once it is bought. A
        // slot already unlocked in the arranged game must stay out of the prices, or its cost is
        // added on top.
        if (price != prices.end() && s.slotUnlocked[i]) spent += price->second;
    }
    // The set drops repeats, so a size difference reveals them: main 10001 with 10002 in two slots
    // gives three entries but two distinct ones.
    std::set<std::string> distinct(inPlay.begin(), inPlay.end());
    if (distinct.size() != inPlay.size()) torn.push_back("a spinner in two places: " + join(inPlay));
    for (const std::string& id : distinct) {
        if (std::find(s.unlocked.begin(), s.unlocked.end(), id) == s.unlocked.end()) torn.push_back(id + " in play but not owned");
    }
    // Compared as sets because the used list follows the spinner table's order while the in-play
    // list starts with the main spinner and follows the slots.
    if (std::set<std::string>(s.used.begin(), s.used.end()) != distinct) {
        torn.push_back("in use " + join(s.used) + " but in play " + join(inPlay));
    }
    if (s.gold < 0) torn.push_back("negative gold");
    if (s.lifetimeGold - s.gold != spent) {
        torn.push_back("lifetime minus held gold is " + std::to_string(s.lifetimeGold - s.gold) + ", the slots bought cost " +
                       std::to_string(spent));
    }
    return torn;
}

Places arrangeGame() {
    data()->setIsGuideFinish(true);
    for (int n = 10002; n <= 10008; ++n) data()->setSpinnerInfoToPlist(std::to_string(n), "SpinnerIsUnLocked", true);
    putInSlot(0, "10002");
    putInSlot(1, "10003");
    data()->setCardslotInfoToPlist(2, "isSlotUnLocked", true);
    // Slots 3 and 4 are only on offer here; they stay locked, so tornParts adds no price for them
    // until a run buys them.
    data()->setCardslotInfoToPlist(3, "isCanUnLocked", true);
    data()->setCardslotInfoToPlist(4, "isCanUnLocked", true);
    data()->setAllSpinnerGold(20000000);
    data()->setServerTime(data()->getCurrentSystemTime());
    data()->setLastDayOpenData(1);

    auto* director = engine::Director::getInstance();
    engine::Scene* scene = Home::createScene();
    director->runWithScene(scene);
    auto* home = dynamic_cast<Home*>(scene->getChildren().front());
    // Reads the layer's position at each call, so the same helper gives closed places before the
    // tap below and open ones after it.
    auto world = [home](engine::Vec2 p) { return p + home->getPosition(); };
    Places places;
    places.handle = world(home->drawerHandle->getPosition());
    for (const auto& slot : home->cardSlots) places.slotsClosed.push_back(world(slot.cellNode->getPosition()));
    const float h = home->visibleSize.height;
    places.yes = world(engine::Vec2(242, h / 2 - 100));
    places.ok = world(engine::Vec2(384, h / 2 - 100));
    director->getEventDispatcher().touchBegan(0, places.handle);
    director->getEventDispatcher().touchEnded(0, places.handle);
    // Twenty frames, a third of a second, let the drawer finish moving before the open places are
    // measured.
    for (int i = 0; i < 20; ++i) director->mainLoop(1.0f / 60.0f);
    for (const auto& slot : home->cardSlots) places.slotsOpen.push_back(world(slot.cellNode->getPosition()));
    for (const auto& cell : home->backpackEntries) {
        const engine::Node* node = cell.spinnerNode;
        places.cellsOpen.push_back(node->getParent()->convertToWorldSpace(node->getPosition()));
    }
    places.mainOpen = world(home->mainSpinner->getPosition());
    places.handleOpen = world(home->drawerHandle->getPosition());
    director->replaceScene(engine::Scene::create());
    for (int i = 0; i < 2; ++i) director->mainLoop(1.0f / 60.0f);
    // The gold the income tick paid while the places were measured is part of the arranged game.
    director->getUserDefault().checkpoint();
    director->getUserDefault().close();
    return places;
}

// The target is deleted first, so no file from an earlier copy survives; it must therefore not be
// the source or contain it. Subdirectories are skipped.
void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), to / entry.path().filename());
    }
}

int runPlayer(const std::string& dataDir, const std::string& script, const std::vector<std::string>& env,
              std::string* errors) {
    // Network, clock and seed are fixed, so runs differ only by data directory, script and
    // environment.
    return testing_support::runProcess({WHIRLIGO_PLAYER_BINARY, "--headless", "--data-dir", dataDir, "--script", script,
                                        "--resources", WHIRLIGO_RESOURCE_DIR, "--network", "off", "--clock",
                                        "2026-01-01 12:00:00", "--seed", "7"},
                                       env, errors);
}

}  // namespace saves_tests
