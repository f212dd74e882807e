#include "GuideSession.h"

#include "Player.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"

namespace testing_support {

const std::vector<SessionMoment>& GuideSession::moments() {
    // On a 768 x 1366 frame, so design and frame coordinates agree.
    static const std::vector<SessionMoment> list = {
        {"step0", "wait 0.5\n"},
        // The first gold has lifted the darkening (0.5 s after the swipe); 6 gold, and step 1,
        // come about 3 s after it.
        {"step0_free", "swipe 600 700 300 700 0.1\nwait 1.2\n"},
        // Swiped again, as the pointer shows when the spinner has stopped short of 6 gold.
        {"step1", "swipe 600 700 300 700 0.1\nwait 4.8\n"},
        {"step2", "tap 500 250\nwait 0.3\n"},
        {"step3", "tap 384 1320\nwait 0.5\n"},
        {"step3_opening", "tap 384 783\nwait 0.3\n"},
        {"step4", "wait 2.7\n"},
        {"step5", "tap 384 243\nwait 0.5\n"},
        {"step6", "tap 230.4 1320\nwait 0.5\n"},
        {"step7", "down 384 180\nwait 10.5\nup 384 180\nwait 0.5\n"},
        {"step8", "tap 76.8 1320\nwait 0.5\n"},
        // Swiped twice: touches before may have stopped the spinner short of the gold it has
        // when played as shown.
        {"step9", "swipe 600 700 300 700 0.1\nwait 5\nswipe 600 700 300 700 0.1\nwait 5\n"},
        {"step10", "tap 76.8 50\nwait 0.3\n"},
        // The drawer is still rising.
        {"step11_opening", "tap 242 583\nwait 0.05\n"},
        {"step11", "wait 0.45\n"},
        {"step12", "down 228 324\nmove 180 380\nmove 120 420\nmove 76.8 450\nup 76.8 450\nwait 0.5\n"},
        {"step13", "tap 384 683\nwait 0.5\n"},
        {"end", "wait 4\n"},
    };
    return list;
}

std::string GuideSession::script(const std::map<std::string, std::string>& extra) {
    std::string text;
    for (const SessionMoment& moment : moments()) {
        text += moment.leadingPart;
        if (const auto it = extra.find(moment.name); it != extra.end()) text += it->second;
    }
    return text;
}

::testing::AssertionResult GuideSession::play(const std::string& scenario) const {
    PlayerOptions o = options();
    o.script = writeScript(scenario);
    const int code = Player(o).run();
    engine::Director::destroyInstance();
    if (code != 0) return ::testing::AssertionFailure() << "the player ended with " << code;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GuideSession::guideFinished() const {
    openStore();
    DataHandle* data = DataHandle::getInstance();
    const bool finished = data->getIsGuideFinish();
    const bool upgraded = data->getSpinnerInfoFromPlist("10002", "SpinnerIsUnLocked").asBool();
    const std::vector<CardslotDataHandle> slots = data->getCardslotInfoFromPlist();
    const bool slotUnlocked = !slots.empty() && slots[0].isSlotUnLocked;
    const bool slotHolds = !slots.empty() && !slots[0].isSlotEmpty && !slots[0].currentSlotSpinnerId.empty();
    engine::Director::destroyInstance();
    if (finished && upgraded && slotUnlocked && slotHolds) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "guide finished " << finished << ", 10001 upgraded " << upgraded
                                         << ", slot 0 unlocked " << slotUnlocked << ", slot 0 holds a spinner "
                                         << slotHolds;
}

}  // namespace testing_support
