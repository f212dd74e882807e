#pragma once

#include "support/Stage.h"

class Home;

namespace testing_support {

/// A stage set up the way the game's start-up leaves the engine: the search paths "res/" and
/// "fonts/", the desktop bridge with network and a ready video, and not the first open.
class GameStage : public Stage {
public:
    explicit GameStage(engine::Size frameSize = engine::Size(768, 1366));

    /// Runs the Home scene and returns its layer.
    Home* startHome();
    /// Writes the writable Language.plist with "CurLanguage" = `index` (0 Chinese, else English).
    void setLanguage(int index);
};

}  // namespace testing_support
