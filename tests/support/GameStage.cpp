/*
 * Layers the game's own start-up state over the bare engine that the Stage constructor has just
 * made: search paths go on the new director, and the process-wide bridge is put back to known
 * values. Language changes are made on disk, in the temporary writable directory.
 */
#include "support/GameStage.h"

#include "app/Public_Desktop.h"
#include "engine/base/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "home/Home.h"

namespace testing_support {

GameStage::GameStage(engine::Size frameSize) : Stage(frameSize) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    files.addSearchPath("res/");
    files.addSearchPath("fonts/");
    // The bridge lives for the whole process; every test starts from its defaults.
    if (auto* bridge = dynamic_cast<Public_Desktop*>(Public_universal::getInstance())) {
        bridge->setNetwork(true);
        bridge->setAdReady(true);
        bridge->finishVideo();
    }
    Public_universal::getInstance()->setFirstOpen(false);
}

Home* GameStage::startHome() {
    engine::Scene* scene = Home::createScene();
    run(scene);
    // Null when the scene has no children or its first child is not a Home.
    return scene->getChildrenCount() > 0 ? dynamic_cast<Home*>(scene->getChildren().front()) : nullptr;
}

void GameStage::setLanguage(int index) {
    auto& files = engine::Director::getInstance()->getFileUtils();
    // Starting from the generated table keeps its other keys, such as "LanguageArr".
    engine::ValueMap language = files.getValueMapFromFile(std::string(WHIRLIGO_RESOURCE_DIR) + "/res/Language.plist");
    language["CurLanguage"] = index;
    files.writeValueMapToFile(language, (writableDir() / "Language.plist").string());
}

}  // namespace testing_support
