#pragma once

#include "ui/SceneLayer.h"

namespace engine {
class Menu;
}

/// The settings screen, opened over the Home screen: the sound-effects switch, the share sheet,
/// the about page, the entry to the language list and the way back.
class SetUpLayer : public SceneLayer {
public:
    /// The networks of the share sheet.
    enum class ShareTarget { WeChatChat, WeChatMoments, SinaWeibo };

    static SetUpLayer* create();

    /// Stands at (0, 0) inside its parent.
    bool init() override;
    /// Adds the background and the five buttons.
    void onEnter() override;
    /// Registers the listener that keeps every touch from the screens beneath.
    void onEnterTransitionDidFinish() override;

    /// Opens the share sheet over the screen.
    void share_ANDROID();
    /// Hands the share to a fresh bridge made for the call: the Java part's when a Java VM is
    /// there, else the desktop's.
    static void shareTo(ShareTarget target);

    /// The menu of the sound-effects switch.
    engine::Menu* soundMenu = nullptr;

private:
    void toggleSoundEffects();
    void openAboutPage();
    void openLanguageList();
};
