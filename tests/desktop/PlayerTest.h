#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PlayerOptions.h"
#include "app/Public_universal.h"
#include "data/DataHandle.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"

namespace testing_support {

/// A test that runs the desktop player headless on a data directory of its own: a temporary
/// folder (removed afterwards) holding "data/", scripts and the files the runs write. The data
/// directory is past the first start, so runs begin on the Home screen, not the welcome pages.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("whirligo-player-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        engine::Director::getInstance()->getFileUtils().setWritablePath((dir_ / "data").string());
        Public_universal::getInstance()->setFirstOpen(false);
        engine::Director::destroyInstance();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// Headless, on the build's resources and the fixed clock 2026-01-01 12:00:00, seed 7, no network.
    [[nodiscard]] PlayerOptions options(int width = 768, int height = 1366) const {
        PlayerOptions o;
        o.headless = true;
        o.dataDir = (dir_ / "data").string();
        o.resources = WHIRLIGO_RESOURCE_DIR;
        o.width = width;
        o.height = height;
        o.clock = "2026-01-01 12:00:00";
        o.seed = 7;
        o.network = false;
        return o;
    }
    /// An engine on the test's data directory, as the game's start-up leaves it; destroy it
    /// (engine::Director::destroyInstance) when done.
    void openStore() const {
        auto& files = engine::Director::getInstance()->getFileUtils();
        files.setResourceRoot(WHIRLIGO_RESOURCE_DIR);
        files.setWritablePath((dir_ / "data").string());
        files.addSearchPath("res/");
        files.addSearchPath("fonts/");
    }
    /// Leaves the data directory past the first start and the guide, as an earlier game would;
    /// `tables` then writes what the test needs.
    void prepare(const std::function<void()>& tables) const {
        openStore();
        std::filesystem::copy_file(std::filesystem::path(WHIRLIGO_RESOURCE_DIR) / "res/Language.plist",
                                   dir_ / "data/Language.plist");
        Public_universal::getInstance()->setFirstOpen(false);
        DataHandle::getInstance()->setIsGuideFinish(true);
        tables();
        engine::Director::destroyInstance();
    }
    /// A file in the test's folder.
    [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }
    /// Writes the scenario script and returns its path.
    std::string writeScript(const std::string& text) const {
        std::ofstream(path("scenario.txt")) << text;
        return path("scenario.txt");
    }

    std::filesystem::path dir_;
};

}  // namespace testing_support
