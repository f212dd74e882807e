#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/base/Director.h"
#include "engine/base/View.h"
#include "engine/scene/Scene.h"

int main(int argc, char** argv) {
    int frames = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: whirligo-player [--frames N]\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
    }
    auto* director = engine::Director::getInstance();
    auto view = std::make_unique<engine::View>("Whirligo", engine::Size(432, 768));
    view->setDesignResolutionSize(768, 1366, engine::ResolutionPolicy::NoBorder);
    director->setView(std::move(view));
    director->runWithScene(engine::Scene::create());
    for (int i = 0; i < frames; ++i) director->mainLoop();
    engine::Director::destroyInstance();
    return 0;
}
