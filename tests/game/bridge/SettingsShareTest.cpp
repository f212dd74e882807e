#include <gtest/gtest.h>

#include <string>

#include "JavaActivity.h"
#include "engine/base/Geometry.h"
#include "engine/jni/JniHelper.h"
#include "engine/scene/Scene.h"
#include "screens/settings/SetUpLayer.h"
#include "support/GameStage.h"

namespace {

using bridge_test::JavaActivity;
using engine::Vec2;

// The settings screen's share sheet on a phone: with the Java VM there, each tap reaches the
// activity's method by its name and signature.
TEST(SettingsShare, EveryTapOfAShareButtonCallsItsJavaMethodAndTheSheetStaysOpen) {
    JNIEnv* env = JavaActivity::env();
    JavaActivity::reset();
    testing_support::GameStage stage;
    SetUpLayer* settings = SetUpLayer::create();
    ASSERT_NE(settings, nullptr);
    auto* scene = engine::Scene::create();
    scene->addChild(settings);
    stage.run(scene);
    stage.frames(1);
    const float h = settings->visibleSize.height;
    stage.tap(Vec2(604, h / 2));
    const std::size_t withSheet = settings->getChildrenCount();

    struct Case {
        Vec2 at;
        const char* method;
    };
    const Case cases[] = {
        {{60, 70}, "singleShareWEIXIN"},
        {{180, 70}, "singleShareWEIXIN_CIRCLE"},
        {{300, 70}, "singleShareSINA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        stage.tap(c.at);
        stage.tap(c.at);
        const std::string once = std::string("getJavaActivity();") + c.method + "();";
        EXPECT_EQ(JavaActivity::takeCalls(), once + once);
        EXPECT_EQ(settings->getChildrenCount(), withSheet);
    }
    EXPECT_FALSE(env->ExceptionCheck());
    for (const std::string& line : stage.logLines()) EXPECT_EQ(line.find("desktop: share"), std::string::npos) << line;

    // Without the VM the same taps go to the desktop's stand-in and Java hears nothing.
    engine::JniHelper::setJavaVM(nullptr);
    stage.tap(cases[0].at);
    EXPECT_TRUE(stage.logged("desktop: share to a WeChat chat"));
    JavaActivity::env();
    EXPECT_EQ(JavaActivity::takeCalls(), "");
}

}  // namespace
