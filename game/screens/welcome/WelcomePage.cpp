/*
 * Plays three introduction pages in a row, then replaces the running scene with Home. onEnter
 * stores the visible height and the picture folder before it starts the first page, because the
 * pages read both. Each page then carries its own timer action, whose callback builds what comes
 * next; pages 2 and 3 are added before the old page goes, so the stage is not empty in between.
 * The page pointers are borrowed from the node tree and nulled by endPage.
 */
#include "screens/welcome/WelcomePage.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/Public_universal.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/MoveTo.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Director.h"
#include "engine/scene/Armature.h"
#include "engine/scene/ArmatureAnimation.h"
#include "engine/scene/ArmatureDataManager.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "home/Home.h"
#include "ui/QuickC.h"

namespace {

using engine::Vec2;

engine::Layer* addPage(engine::Node* parent, int z) {
    auto* page = engine::Layer::create();
    parent->addChild(page, z);
    return page;
}

void addParticles(const char* file, float x, float y, engine::Node* parent) {
    // An effect that cannot be created is skipped, so a missing particle file costs only that
    // effect.
    if (auto* effect = engine::ParticleSystem::create(file)) {
        effect->setPosition(x, y);
        parent->addChild(effect, 5);
    }
}

}  // namespace

WelcomePage* WelcomePage::create() { return engine::createNode<WelcomePage>(); }

engine::Scene* WelcomePage::createScene() {
    auto* scene = engine::Scene::create();
    if (auto* layer = create()) scene->addChild(layer);
    return scene;
}

void WelcomePage::onEnter() {
    SceneLayer::onEnter();
    visibleHeight = visibleSize.height;
    languageFolder = Public_universal::getInstance()->getRootPath();
    showlayer01();
}

void WelcomePage::showlayer01() {
    const float h = composedTop();
    page1Layer = addPage(this, 1);
    const char* const pictures[] = {"zi01_03.png", "zi02_03.png", "zi03_03.png"};
    const float revealAt[] = {2.0f, 4.6f, 7.6f};
    for (int i = 0; i < 3; ++i) {
        engine::Sprite* line =
            QuickC::addSprite(words(pictures[i]), 384, h - 100 - 150.0f * static_cast<float>(i), 2, page1Layer);
        if (!line) continue;
        line->setOpacity(0);
        line->runAction(engine::Sequence::create(engine::DelayTime::create(revealAt[i]), engine::FadeIn::create(0.5f)));
    }

    // The file has to be registered before Armature::create, which looks the armature up by name.
    engine::Director::getInstance()->getArmatureDataManager().addArmatureFileInfo("guide/qidong/qidong.ExportJson");
    if (auto* star = engine::Armature::create("qidong")) {
        star->setPosition(50, h - 100);
        page1Layer->addChild(star, 30);
        star->getAnimation()->playWithIndex(0);
        star->getAnimation()->setSpeedScale(2.0f);
        auto jumpTo = [star](Vec2 at) { return engine::CallFunc::create([star, at] { star->setPosition(at); }); };
        // Seconds from the page's start: the star crosses row one from 0 to 2, row two from 3 to 5
        // and row three from 6 to 8. In the gaps it fades out, jumps back to x 50 unseen and fades
        // in. The lines begin to appear at 2.0, 4.6 and 7.6, the last being full at 8.1, when the
        // page ends, so a changed duration here also affects revealAt and the page delay.
        star->runAction(engine::Sequence::create(
            engine::MoveTo::create(2.0f, Vec2(720, h - 100)), engine::FadeOut::create(0.5f), jumpTo(Vec2(50, h - 250)),
            engine::FadeIn::create(0.5f), engine::MoveTo::create(2.0f, Vec2(720, h - 250)), engine::FadeOut::create(0.5f),
            jumpTo(Vec2(50, h - 400)), engine::FadeIn::create(0.5f), engine::MoveTo::create(2.0f, Vec2(720, h - 400))));
    }

    // Timed on the page itself, so the next page comes even if a picture is missing.
    page1Layer->runAction(engine::Sequence::create(engine::DelayTime::create(8.1f), engine::CallFunc::create([this] {
                                                       showlayer02();
                                                       endPage(page1Layer);
                                                   })));
}

void WelcomePage::showlayer02() {
    const float h = composedTop();
    page2Layer = addPage(this, 1);
    struct Drop {
        const char* picture;
        float wait;
        Vec2 place;
    };
    const Drop drops[] = {
        {"zi04_03.png", 0.5f, Vec2(400, h - 310)},
        {"zi05_03.png", 2.5f, Vec2(260, h - 634)},
        {"zi06_03.png", 4.5f, Vec2(384, h - 993)},
    };
    // Out of sight above the top until it drops, however tall the frame.
    const float above = std::max(1600.0f, visibleHeight + 234);
    // Each picture falls to its place, bounces up by 100 and settles, 1.5 s after its wait. The
    // start height stays 1600 up to a visible height of 1366; at 1500 it is 1734.
    for (const Drop& drop : drops) {
        engine::Sprite* picture = QuickC::addSprite(words(drop.picture), drop.place.x, above, 2, page2Layer);
        if (!picture) continue;
        picture->runAction(engine::Sequence::create(
            engine::DelayTime::create(drop.wait), engine::MoveTo::create(0.5f, drop.place),
            engine::MoveTo::create(0.5f, drop.place + Vec2(0, 100)), engine::MoveTo::create(0.5f, drop.place)));
    }
    // The last picture waits 4.5 s and moves for 1.5 s, so it comes to rest just as these 6 s end.
    page2Layer->runAction(engine::Sequence::create(engine::DelayTime::create(6.0f), engine::CallFunc::create([this] {
                                                       showlayer03();
                                                       endPage(page2Layer);
                                                   })));
}

void WelcomePage::showlayer03() {
    const float h = visibleHeight;
    page3Layer = addPage(this, 3);
    if (engine::Sprite* icon = QuickC::addSprite("guide/ICON_512.png", 384, h / 2, 2, page3Layer)) {
        icon->setScale(0.01f);
        icon->runAction(engine::ScaleTo::create(0.5f, 1.0f));
    }
    // The first delay equals the icon's growth time, so the fireworks start once it has full size.
    page3Layer->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::CallFunc::create([this] { addFireworks(); }),
        engine::DelayTime::create(2.0f), engine::CallFunc::create([this] {
            endPage(page3Layer);
            engine::Director::getInstance()->replaceScene(Home::createScene());
        })));
}

void WelcomePage::addFireworks() {
    const float h = visibleHeight;
    addParticles("guide/texiao/yanhua03.plist", 384, 10, page3Layer);
    addParticles("guide/texiao/yanhua02.plist", 200, h / 2 - 200, page3Layer);
    addParticles("guide/texiao/yanhua02.plist", 560, h / 2 + 350, page3Layer);
    const std::vector<int> xs = QuickC::getrandom(10, 374, 6);
    const std::vector<int> ys = QuickC::getrandom(10, static_cast<int>(h - 10), 6);
    // The x and y lists are drawn separately, so pairing stops at the shorter one: 6 and 4 values
    // would give 4 effects.
    for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        addParticles("guide/texiao/yanhua01.plist", static_cast<float>(xs[i]), static_cast<float>(ys[i]), page3Layer);
    }
}

// Takes the pointer by reference so that the member itself becomes null. Removal can destroy the
// layer, and a second call then returns at once.
void WelcomePage::endPage(engine::Layer*& page) {
    if (!page) return;
    page->removeAllChildren();
    page->removeFromParent();
    page = nullptr;
}
