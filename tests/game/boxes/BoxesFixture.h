#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/Public_Desktop.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "game/homescreen/HomeProbe.h"
#include "home/Home.h"
#include "screens/boxes/OpenBoxLayer.h"
#include "screens/boxes/kaixiangLayer.h"
#include "support/GameStage.h"

namespace boxes {

inline DataHandle& data() { return *DataHandle::getInstance(); }
inline Public_Desktop& bridge() { return *dynamic_cast<Public_Desktop*>(Public_universal::getInstance()); }
inline void seed(std::uint64_t s) { engine::Director::getInstance()->random().seed(s); }

/// The Home screen with the box screen open (function 2), on the first start's Language.plist.
class BoxesTest : public ::testing::Test {
protected:
    /// With the guide finished the day's video count is kept as `videos`.
    void openBoxScreen(int boxes, bool guideFinished = true, int videos = 0) {
        std::filesystem::copy_file(std::filesystem::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist",
                                   stage.writableDir() / "Language.plist",
                                   std::filesystem::copy_options::overwrite_existing);
        data().setIsGuideFinish(guideFinished);
        home = stage.startHome();
        ASSERT_NE(home, nullptr);
        // Entering Home may start a new game or a new day; the test's state comes after.
        data().setCurrentBoxNum(boxes);
        data().setTodayWatchVideoAdTimes(videos);
        home->jumpToFunctionInterface(2);
        // A new game reaches the box screen in the guide's step 3, which points at the box.
        if (!guideFinished) home->openGuide(3);
        stage.frames(1);
        ASSERT_NE(screen(), nullptr);
    }

    [[nodiscard]] float H() const { return home->visibleSize.height; }
    [[nodiscard]] engine::Vec2 boxPoint() const { return {384, H() / 2 + 100}; }
    [[nodiscard]] engine::Vec2 buyPoint() const { return {384, H() / 2 - 370}; }
    [[nodiscard]] engine::Vec2 okPoint() const { return {384, H() / 2 - 440}; }
    [[nodiscard]] engine::Vec2 reopenPoint() const { return {384, H() / 2}; }
    [[nodiscard]] engine::Vec2 yesPoint() const { return {242, H() / 2 - 100}; }

    [[nodiscard]] kaixiangLayer* screen() const {
        const auto found = homescreen::childrenOf<kaixiangLayer>(home);
        return found.empty() ? nullptr : found.front();
    }
    [[nodiscard]] OpenBoxLayer* opened() const {
        if (!screen()) return nullptr;
        const auto found = homescreen::childrenOf<OpenBoxLayer>(screen());
        return found.empty() ? nullptr : found.front();
    }
    /// Taps the box and waits the hand-over; the box-opening screen is then on top.
    void openOne() {
        stage.tap(boxPoint());
        stage.seconds(1.85f);
        ASSERT_NE(opened(), nullptr);
    }
    /// The prize bubbles of the box-opening screen, in slot order.
    [[nodiscard]] std::vector<engine::Sprite*> bubbles() const {
        return homescreen::spritesFrom(opened(), "res/openBox/qipao.png");
    }

    testing_support::GameStage stage;
    Home* home = nullptr;
};

}  // namespace boxes
